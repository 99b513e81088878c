// Prints start-up and command-channel figures for the real window under Xvfb, each beside a minimal WebKitGTK
// window (bench/minimal_window.cpp), in interleaved rounds.
// Run from the repository root after building the test build:
//   env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/channel.mjs
// KORVENAST_BINARY (default build-test/src/korvenast) picks the program, MINIMAL_WINDOW (default
// build-test/bench/korvenast_minimal_window) the reference, ROUNDS (default 5) the rounds. BASELINE_BINARY, when
// set, is an earlier build whose round trip is measured in the same rounds, for a before-and-after figure.

import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';

process.env.KORVENAST_BINARY ??= 'build-test/src/korvenast';
const { RunningApp, binary, makeProfile, profileEnv } = await import('../tests/e2e/lib/app.mjs');

const minimalWindow = resolve(process.env.MINIMAL_WINDOW ?? 'build-test/bench/korvenast_minimal_window');
const baseline = process.env.BASELINE_BINARY ? resolve(process.env.BASELINE_BINARY) : null;
const ROUNDS = Number(process.env.ROUNDS ?? 5);
// A busy machine can be slow; nothing here should give up before this.
const PATIENCE_MS = 300_000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs the reference window in one mode and resolves its first line of output.
function runMinimal(mode) {
  return new Promise((resolveLine, reject) => {
    const child = spawn(minimalWindow, [mode], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => child.kill('SIGKILL'), PATIENCE_MS);
    child.stdout.on('data', (chunk) => (out += chunk));
    child.on('error', reject);
    child.on('exit', () => {
      clearTimeout(timer);
      const line = out.split('\n')[0];
      if (line) resolveLine(line);
      else reject(new Error(`the minimal window (${mode}) printed nothing`));
    });
  });
}

async function minimalStartup() {
  const start = Date.now();
  return Number(await runMinimal('ready')) - start;
}

// Exec to the main page's first listener, as the test build writes it, without a driver in between.
async function programStartup() {
  const profile = makeProfile();
  const stamp = join(profile.root, 'ready-stamp');
  const start = Date.now();
  const child = spawn(binary, [], {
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
  rmSync(profile.root, { recursive: true, force: true });
  return ready;
}

// 1000 calls of a small command from the page, timed by the page, in batches that fit the driver's waits.
async function programRoundTrip(app) {
  const call = `const call = () => fetch('ipc://localhost/' + encodeURIComponent('plugin:app|version'), {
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

const startups = { program: [], minimal: [] };
const trips = { program: [], minimal: [], baseline: [] };
let throughput = null;
for (let round = 0; round < ROUNDS; round++) {
  startups.program.push(await programStartup());
  startups.minimal.push(await minimalStartup());

  for (const [program, into] of [[binary, trips.program], ...(baseline ? [[baseline, trips.baseline]] : [])]) {
    const app = await RunningApp.start({ program });
    try {
      await app.session.call('POST', '/timeouts', { script: PATIENCE_MS });
      into.push(await programRoundTrip(app));
      if (round === 0 && program === binary) throughput = await programThroughput(app);
    } finally {
      await app.stop();
    }
  }
  trips.minimal.push(JSON.parse(await runMinimal('roundtrip')));
}

const ratio = (a, b) => (a / b).toFixed(2);
const programStart = median(startups.program);
const minimalStart = median(startups.minimal);
console.log(
  `start-up, exec to page interactive:  program median ${programStart} ms, minimal window ${minimalStart} ms ` +
    `(${ratio(programStart, minimalStart)}x; goal <= 1.1x) over ${ROUNDS} interleaved starts`,
);
const programMean = median(trips.program.map((t) => t.mean));
const minimalMean = median(trips.minimal.map((t) => t.mean));
console.log(
  `small command round trip:            program mean ${programMean.toFixed(3)} ms ` +
    `(median ${median(trips.program.map((t) => t.median)).toFixed(1)}, p95 ${median(trips.program.map((t) => t.p95)).toFixed(1)}), ` +
    `minimal window mean ${minimalMean.toFixed(3)} ms ` +
    `(median ${median(trips.minimal.map((t) => t.median)).toFixed(1)}, p95 ${median(trips.minimal.map((t) => t.p95)).toFixed(1)}) ` +
    `-> ${ratio(programMean, minimalMean)}x (goal <= 1.3x); 1000 calls a round, median of ${ROUNDS} rounds`,
);
if (baseline) {
  const baselineMean = median(trips.baseline.map((t) => t.mean));
  console.log(
    `  baseline build ${baseline}: mean ${baselineMean.toFixed(3)} ms ` +
      `(median ${median(trips.baseline.map((t) => t.median)).toFixed(1)}) -> ${ratio(baselineMean, minimalMean)}x`,
  );
}
if (throughput.error) {
  console.log(`100 MiB raw body:                    failed: ${throughput.error}`);
} else {
  const mibPerSecond = (ms) => (100 / (ms / 1000)).toFixed(0);
  console.log(
    `100 MiB raw body:                    write ${throughput.write.toFixed(0)} ms (${mibPerSecond(throughput.write)} MiB/s), ` +
      `read ${throughput.read.toFixed(0)} ms (${mibPerSecond(throughput.read)} MiB/s), intact: ${throughput.same}`,
  );
}
