// What the benchmarks of the real window share: waits that outlast a busy machine, and the web process's memory.

import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

// The window's frames as a user's machine without a GPU draws them: the end-to-end tests composite on the
// compositor's thread alone (LP_NUM_THREADS=0, which spares the processors that run tests side by side), where a
// user's Mesa shares each frame among its threads. LP_NUM_THREADS in this process's environment still stands.
export const USERS_COMPOSITING = { LP_NUM_THREADS: process.env.LP_NUM_THREADS ?? '' };
export const compositingNote = () =>
  `compositing on ${USERS_COMPOSITING.LP_NUM_THREADS === '' ? "Mesa's own threads" : `LP_NUM_THREADS=${USERS_COMPOSITING.LP_NUM_THREADS}`}`;

// A user's Mesa keeps the programs it compiles for the software renderer on disk, so a window draws its first frames
// with them at hand; a test profile's cache folder does not exist and each window compiles them again. The folder
// given here is shared by the windows of a run.
export const usersShaderCache = (folder) => ({ MESA_SHADER_CACHE_DIR: folder });

// The web processes below the driver (the page, its renderer and its worker live there).
function webProcessesBelow(root) {
  const found = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift();
    try {
      if (readlinkSync(`/proc/${pid}/exe`).endsWith('WebKitWebProcess')) found.push(pid);
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
        if (children) queue.push(...children.split(/\s+/).map(Number));
      }
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// Sums `measure` of each web process below the driver; one gone meanwhile counts nothing.
function sumOverWebProcesses(root, measure) {
  let total = 0;
  for (const pid of webProcessesBelow(root)) {
    try {
      total += measure(pid);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

// Resident memory of the web processes below the driver.
export function webProcessRss(root) {
  return sumOverWebProcesses(
    root,
    (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024,
  );
}

// Processor time (ms) the web processes below the driver have used so far, every thread counted: what a gesture
// costs them, which a busy machine stretches far less than it stretches the frames.
export function webProcessCpuMs(root) {
  const ticks = sumOverWebProcesses(root, (pid) => {
    let sum = 0;
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const fields = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8').split(') ')[1].split(' ');
      sum += Number(fields[11]) + Number(fields[12]);
    }
    return sum;
  });
  // Clock ticks of 10 ms.
  return ticks * 10;
}

// A busy machine can hold the page's thread or the driver's reply for longer than one WebDriver call waits, so
// every wait here polls with short calls and takes a failed call as "not yet".
export async function patientWait(app, predicateScript, timeoutMs = 600000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await app.session.execute(predicateScript)) return;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for: ${predicateScript}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// The value below which the given fraction of the values lies (0.5 the median, 0.95 the 95th percentile).
export function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

// In the page, from now until FRAMES_SEEN: the longest frame, each frame over 100 ms with the text the status
// selector then showed, and how late a 10 ms timer ran at most, which is the page's thread held up apart from the
// drawing of frames.
export const watchFrames = (statusSelector) => `
  window.__longest = 0; window.__long = []; window.__from = performance.now();
  let last = window.__from;
  // A watch of its own: the frame an earlier watch had asked for ends that one, rather than counting twice.
  const watch = {};
  const tick = (now) => { if (window.__watch !== watch) return;
                          window.__longest = Math.max(window.__longest, now - last);
                          if (now - last > 100) window.__long.push({ ms: now - last, status:
                            document.querySelector(${JSON.stringify(statusSelector)})?.textContent ?? '' });
                          last = now;
                          requestAnimationFrame(tick); };
  window.__watch = watch; requestAnimationFrame(tick);
  window.__held = 0; let due = performance.now() + 10;
  window.__timer = setInterval(() => { const now = performance.now(); window.__held = Math.max(window.__held, now - due);
                                        due = now + 10; }, 10);`;

export const FRAMES_SEEN = `window.__watch = null; clearInterval(window.__timer);
  return { longest: window.__longest, long: window.__long, held: window.__held };`;
