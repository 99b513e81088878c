// Prints start-up and command-channel figures for the real window under Xvfb.
// Run: KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//        dbus-run-session -- node bench/channel.mjs

import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { RunningApp } from '../tests/e2e/lib/app.mjs';

const run = promisify(execFile);
const ROUNDS = Number(process.env.ROUNDS ?? 5);

async function windowShownAfter(start) {
  for (;;) {
    const { stdout } = await run('xwininfo', ['-root', '-tree']).catch(() => ({ stdout: '' }));
    if (stdout.includes('"Korvenast"')) return Date.now() - start;
    await new Promise((r) => setTimeout(r, 5));
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const shown = [];
const loaded = [];
let roundTrip = null;
let throughput = null;
for (let i = 0; i < ROUNDS; i++) {
  const start = Date.now();
  const shownPromise = windowShownAfter(start);
  const app = await RunningApp.start();
  shown.push(await shownPromise);
  loaded.push(
    await app.session.execute(
      `const nav = performance.getEntriesByType('navigation')[0];
       return performance.timeOrigin + nav.loadEventEnd - arguments[0];`,
      start,
    ),
  );
  if (i === 0) {
    throughput = await app.session.executeAsync(`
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
      })();`, join(app.profile.root, 'throughput.bin'));
    roundTrip = await app.session.executeAsync(`
      const done = arguments[0];
      const times = [];
      const call = () => fetch('ipc://localhost/' + encodeURIComponent('plugin:app|version'), {
        method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'}).then((r) => r.json());
      (async () => {
        const begin = performance.now();
        for (let k = 0; k < 1000; k++) { const t = performance.now(); await call(); times.push(performance.now() - t); }
        const mean = (performance.now() - begin) / 1000;
        times.sort((a, b) => a - b);
        done({median: times[500], p95: times[950], mean});
      })();`);
  }
  await app.stop();
}

console.log(`window shown after launch:  median ${median(shown)} ms over ${ROUNDS} starts (includes the driver's launch)`);
console.log(`page loaded after launch:   median ${median(loaded).toFixed(0)} ms`);
console.log(
  `small command round trip:   mean ${roundTrip.mean.toFixed(3)} ms, median ${roundTrip.median.toFixed(1)} ms, ` +
    `p95 ${roundTrip.p95.toFixed(1)} ms (1000 calls; the page's clock has 1 ms steps)`,
);
const mibPerSecond = (ms) => (100 / (ms / 1000)).toFixed(0);
console.log(
  `100 MiB raw body:           write ${throughput.write.toFixed(0)} ms (${mibPerSecond(throughput.write)} MiB/s), ` +
    `read ${throughput.read.toFixed(0)} ms (${mibPerSecond(throughput.read)} MiB/s), intact: ${throughput.same}`,
);
