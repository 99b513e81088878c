// Prints start-up and command-channel figures for the real window under Xvfb, each beside a minimal WebKitGTK
// window (bench/minimal_window.cpp), in interleaved rounds.
// Run from the repository root after building the test build:
//   env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/channel.mjs
// KORVENAST_BINARY (default build-test/src/korvenast) picks the program, MINIMAL_WINDOW (default
// build-test/bench/korvenast_minimal_window) the reference, ROUNDS (default 5) the rounds. BASELINE_BINARY, when
// set, is an earlier build measured in the same rounds, for before-and-after figures. STARTUP_ONLY=1 times start-up
// alone, without the driven round trips.
//
// Round trips are timed the same way for every window: under WebKitWebDriver, by the same page script, once the
// window has gone quiet (the start page's own work would otherwise compete with the calls). The reference's own
// timing without a driver is printed beside it, to show what the driver costs.

import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';

process.env.KORVENAST_BINARY ??= 'build-test/src/korvenast';
const { RunningApp, binary, makeProfile, profileEnv } = await import('../tests/e2e/lib/app.mjs');

const minimalWindow = resolve(process.env.MINIMAL_WINDOW ?? 'build-test/bench/korvenast_minimal_window');
const baseline = process.env.BASELINE_BINARY ? resolve(process.env.BASELINE_BINARY) : null;
const ROUNDS = Number(process.env.ROUNDS ?? 5);
const STARTUP_ONLY = process.env.STARTUP_ONLY === '1';
// A busy machine can be slow; nothing here should give up before this.
const PATIENCE_MS = 300_000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values)}–${Math.max(...values)}`;
// The web process may still be writing its caches when the window's own process has ended: a folder it fills
// again while it is being emptied is emptied again.
async function removeProfile(profile) {
  for (let attempt = 1; ; attempt++) {
    try {
      rmSync(profile.root, { recursive: true, force: true });
      return;
    } catch (error) {
      if (error.code !== 'ENOTEMPTY' || attempt === 40) throw error;
      await sleep(250);
    }
  }
}
const uptime = () => execFileSync('uptime').toString().trim();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs the reference window in one mode and resolves its first line of output. It gets a fresh profile, as the
// program does, so neither starts with caches (the GL shader cache among them) that the other lacks.
function runMinimal(mode) {
  const profile = makeProfile();
  return new Promise((resolveLine, reject) => {
    const child = spawn(minimalWindow, [mode], {
      env: profileEnv(profile),
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    const timer = setTimeout(() => child.kill('SIGKILL'), PATIENCE_MS);
    child.stdout.on('data', (chunk) => (out += chunk));
    child.on('error', reject);
    child.on('exit', () => {
      clearTimeout(timer);
      removeProfile(profile).then(() => {
        const line = out.split('\n')[0];
        if (line) resolveLine(line);
        else reject(new Error(`the minimal window (${mode}) printed nothing`));
      }, reject);
    });
  });
}

async function minimalStartup() {
  const start = Date.now();
  return Number(await runMinimal('ready')) - start;
}

// Exec to the main page's first listener, as the test build writes it, without a driver in between.
async function programStartup(program) {
  const profile = makeProfile();
  const stamp = join(profile.root, 'ready-stamp');
  const start = Date.now();
  const child = spawn(program, [], {
    env: { ...profileEnv(profile), KORVENAST_READY_STAMP: stamp },
    stdio: 'ignore',
  });
  const end = Date.now() + PATIENCE_MS;
  while (!existsSync(stamp) || readFileSync(stamp, 'utf8').trim() === '') {
    if (Date.now() > end || child.exitCode !== null) throw new Error('the program never reported its page ready');
    await sleep(5);
  }
  const ready = Number(readFileSync(stamp, 'utf8').trim()) - start;
  const exited = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await exited;
  await removeProfile(profile);
  return ready;
}

// CPU time (clock ticks) used so far by every thread of the processes in a process group.
function groupTicks(pgid) {
  const pids = execFileSync('ps', ['-o', 'pid=', '-g', String(pgid)])
    .toString()
    .trim()
    .split(/\s+/);
  let ticks = 0;
  for (const pid of pids) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const fields = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8').split(') ')[1].split(' ');
        ticks += Number(fields[11]) + Number(fields[12]);
      }
    } catch {
      // ended meanwhile
    }
  }
  return ticks;
}

// Waits until the window's processes use under a tenth of a core for two seconds running (or a minute has gone).
async function waitQuiet(app) {
  const end = Date.now() + 60_000;
  let quiet = 0;
  let last = groupTicks(app.driver.pid);
  while (quiet < 4 && Date.now() < end) {
    await sleep(500);
    const now = groupTicks(app.driver.pid);
    quiet = now - last < 5 ? quiet + 1 : 0;
    last = now;
  }
}

// 1000 calls of a small command from the page, timed by the page, in batches that fit the driver's waits.
async function roundTrip(app, url) {
  const call = `const call = () => fetch(${JSON.stringify(url)}, {
      method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'}).then((r) => r.json());`;
  await app.session.executeAsync(`${call} const done = arguments[0];
    (async () => { for (let k = 0; k < 50; k++) await call(); done(true); })();`);
  const times = [];
  let total = 0;
  for (let batch = 0; batch < 10; batch++) {
    const result = await app.session.executeAsync(
      `${call} const done = arguments[0];
       (async () => {
         const times = [];
         const begin = performance.now();
         for (let k = 0; k < 100; k++) { const t = performance.now(); await call(); times.push(performance.now() - t); }
         done({times, total: performance.now() - begin});
       })();`,
    );
    times.push(...result.times);
    total += result.total;
  }
  times.sort((a, b) => a - b);
  return { median: times[500], p95: times[950], mean: total / 1000 };
}

// When the page first painted text or an image, in milliseconds from its navigation start.
async function firstContentfulPaint(app) {
  const paint = "performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')";
  await app.session.waitFor(`return ${paint} !== undefined`, PATIENCE_MS);
  return app.session.execute(`return ${paint}.startTime`);
}

// Starts a window under the driver and times its round trip once it is quiet; the raw-body figures when asked.
async function drivenRoundTrip(program, url, { throughput = false } = {}) {
  const app = await RunningApp.start({ program });
  try {
    await app.session.call('POST', '/timeouts', { script: PATIENCE_MS });
    const paint = await firstContentfulPaint(app);
    await waitQuiet(app);
    const trip = await roundTrip(app, url);
    return { trip, paint, throughput: throughput ? await programThroughput(app) : null };
  } finally {
    await app.stop({ keepProfile: true });
    await removeProfile(app.profile);
  }
}

async function programThroughput(app) {
  return app.session.call(
    'POST',
    '/execute/async',
    {
      script: `
      const [path, done] = arguments;
      const size = 100 * 1024 * 1024;
      const bytes = new Uint8Array(size);
      for (let k = 0; k < size; k += 4096) bytes[k] = k & 255;
      (async () => {
        let t = performance.now();
        const w = await fetch('ipc://localhost/write_file_bytes', {method: 'POST', body: bytes,
          headers: {'Content-Type': 'application/octet-stream', 'x-path': encodeURIComponent(path)}});
        if (!w.ok) return done({error: await w.text()});
        const write = performance.now() - t;
        t = performance.now();
        const r = await fetch('ipc://localhost/read_file_bytes', {method: 'POST',
          headers: {'Content-Type': 'application/json'}, body: JSON.stringify({path})});
        const back = new Uint8Array(await r.arrayBuffer());
        const read = performance.now() - t;
        done({write, read, same: back.length === size && back[4096] === bytes[4096]});
      })();`,
      args: [join(app.profile.root, 'throughput.bin')],
    },
    PATIENCE_MS,
  );
}

const COMMAND_URL = 'ipc://localhost/' + encodeURIComponent('plugin:app|version');
const programs = [['program', binary], ...(baseline ? [['baseline', baseline]] : [])];
const startups = { program: [], baseline: [], minimal: [] };
const trips = { program: [], baseline: [], minimal: [], undriven: [] };
const paints = { program: [], baseline: [], minimal: [] };
const throughputs = {};
const loadBefore = loadavg();
const uptimeBefore = uptime();
for (let round = 0; round < ROUNDS; round++) {
  for (const [name, program] of programs) startups[name].push(await programStartup(program));
  startups.minimal.push(await minimalStartup());
  if (STARTUP_ONLY) continue;

  for (const [name, program] of programs) {
    const { trip, paint, throughput } = await drivenRoundTrip(program, COMMAND_URL, { throughput: round === 0 });
    trips[name].push(trip);
    paints[name].push(paint);
    if (throughput) throughputs[name] = throughput;
  }
  const reference = await drivenRoundTrip(minimalWindow, 'bench://localhost/call');
  trips.minimal.push(reference.trip);
  paints.minimal.push(reference.paint);
  trips.undriven.push(JSON.parse(await runMinimal('roundtrip')));
}
const loadAfter = loadavg();

const ratio = (a, b) => (a / b).toFixed(2);
const load = (l) => l.map((v) => v.toFixed(2)).join(' ');
console.log(`load average ${load(loadBefore)} before, ${load(loadAfter)} after; ${ROUNDS} interleaved rounds`);
console.log(`uptime before: ${uptimeBefore}\nuptime after:  ${uptime()}`);
const minimalStart = median(startups.minimal);
if (STARTUP_ONLY) {
  console.log(`minimal window: start-up median ${minimalStart} ms (range ${range(startups.minimal)})`);
  for (const [name, program] of programs) {
    const start = median(startups[name]);
    console.log(
      `${name} ${program}: start-up median ${start} ms (range ${range(startups[name])}; ` +
        `${ratio(start, minimalStart)}x; goal <= 1.1x)`,
    );
  }
  process.exit(0);
}
const tripFigures = (list) => {
  const mean = median(list.map((t) => t.mean));
  return {
    mean,
    text: `mean ${mean.toFixed(3)} ms (median ${median(list.map((t) => t.median)).toFixed(1)}, p95 ${median(list.map((t) => t.p95)).toFixed(1)})`,
  };
};
const minimalTrip = tripFigures(trips.minimal);
const minimalPaint = median(paints.minimal);
console.log(
  `minimal window: start-up median ${minimalStart} ms (range ${range(startups.minimal)}); first contentful paint ${minimalPaint.toFixed(0)} ms ` +
    `after its navigation (under the driver); round trip ${minimalTrip.text}, ` +
    `without a driver mean ${median(trips.undriven.map((t) => t.mean)).toFixed(3)} ms`,
);
const mibPerSecond = (ms) => (100 / (ms / 1000)).toFixed(0);
for (const [name, program] of programs) {
  const start = median(startups[name]);
  const trip = tripFigures(trips[name]);
  const t = throughputs[name];
  console.log(`${name} ${program}:`);
  console.log(
    `  start-up, exec to page interactive: median ${start} ms (range ${range(startups[name])}; ` +
      `${ratio(start, minimalStart)}x; goal <= 1.1x)`,
  );
  const paint = median(paints[name]);
  console.log(
    `  first contentful paint of the start page: median ${paint.toFixed(0)} ms after navigation, under the driver ` +
      `(${ratio(paint, minimalPaint)}x the minimal page's)`,
  );
  console.log(`  small command round trip: ${trip.text} (${ratio(trip.mean, minimalTrip.mean)}x; goal <= 1.3x)`);
  console.log(
    t.error
      ? `  100 MiB raw body: failed: ${t.error}`
      : `  100 MiB raw body: write ${t.write.toFixed(0)} ms (${mibPerSecond(t.write)} MiB/s), ` +
          `read ${t.read.toFixed(0)} ms (${mibPerSecond(t.read)} MiB/s), intact: ${t.same}`,
  );
}
