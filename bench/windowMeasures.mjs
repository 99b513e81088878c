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

// Every process below the driver: the host, its web processes (the page, its renderer and its worker live there)
// and its network process.
function processesBelow(root) {
  const found = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift();
    found.push(pid);
    try {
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

function isWebProcess(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`).endsWith('WebKitWebProcess');
  } catch {
    return false;
  }
}

const webProcessesBelow = (root) => processesBelow(root).filter(isWebProcess);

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

// A thread's name and its processor time so far, in clock ticks of 10 ms.
function threadTicks(pid, task) {
  const stat = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(') ') + 2).split(' ');
  return { name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(') ')), ticks: Number(fields[11]) + Number(fields[12]) };
}

// Processor time (ms) the web processes below the driver have used so far, every thread counted: what a gesture
// costs them, which a busy machine stretches far less than it stretches the frames.
export function webProcessCpuMs(root) {
  const ticks = sumOverWebProcesses(root, (pid) =>
    readdirSync(`/proc/${pid}/task`).reduce((sum, task) => sum + threadTicks(pid, task).ticks, 0));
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
// selector then showed and when it ended (milliseconds since the epoch), and how late a 10 ms timer ran at most,
// which is the page's thread held up apart from the drawing of frames.
export const watchFrames = (statusSelector) => `
  window.__longest = 0; window.__long = []; window.__from = performance.now();
  let last = window.__from;
  // A watch of its own: the frame an earlier watch had asked for ends that one, rather than counting twice.
  const watch = {};
  const tick = (now) => { if (window.__watch !== watch) return;
                          window.__longest = Math.max(window.__longest, now - last);
                          if (now - last > 100) window.__long.push({ ms: now - last, at: performance.timeOrigin + now,
                            status: document.querySelector(${JSON.stringify(statusSelector)})?.textContent ?? '' });
                          last = now;
                          requestAnimationFrame(tick); };
  window.__watch = watch; requestAnimationFrame(tick);
  window.__held = 0; let due = performance.now() + 10;
  window.__timer = setInterval(() => { const now = performance.now(); window.__held = Math.max(window.__held, now - due);
                                        due = now + 10; }, 10);`;

export const FRAMES_SEEN = `window.__watch = null; clearInterval(window.__timer);
  return { longest: window.__longest, long: window.__long, held: window.__held };`;

// Every thread's processor time below the driver, sampled every `everyMs` until the returned function is called,
// which answers the samples: which threads (the page's, the compositor's, Mesa's, a worker's) were busy while a
// given frame was drawn.
export function sampleThreads(root, everyMs = 10) {
  const samples = [];
  const take = () => {
    const ticks = new Map();
    for (const pid of processesBelow(root)) {
      try {
        const process = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
        for (const task of readdirSync(`/proc/${pid}/task`)) {
          const { name, ticks: used } = threadTicks(pid, task);
          ticks.set(`${pid}/${task}`, { name: `${process}: ${name}`, used });
        }
      } catch {
        // gone meanwhile
      }
    }
    samples.push({ at: Date.now(), ticks });
  };
  take();
  const timer = setInterval(take, everyMs);
  return () => {
    clearInterval(timer);
    take();
    return samples;
  };
}

// The threads that used the most processor time between `from` and `to` (milliseconds since the epoch), threads of
// one name (Mesa's llvmpipe-0, -1, …) counted together: "name ms" each, the busiest first.
export function busiestThreads(samples, from, to, count = 4) {
  const before = samples.findLast((sample) => sample.at <= from) ?? samples[0];
  const after = samples.find((sample) => sample.at >= to) ?? samples.at(-1);
  const used = new Map();
  for (const [key, { name, used: ticks }] of after.ticks) {
    const spent = ticks - (before.ticks.get(key)?.used ?? 0);
    const group = name.replace(/-?\d+$/, '');
    if (spent > 0) used.set(group, (used.get(group) ?? 0) + spent * 10);
  }
  return [...used].sort((a, b) => b[1] - a[1]).slice(0, count).map(([name, ms]) => `${name} ${ms} ms`);
}
