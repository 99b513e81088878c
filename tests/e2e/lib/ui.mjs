// What a user does in the window, for tests of the workspace: real pointer and keys through the X server,
// and reads of what the page shows.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';

import { binary } from './app.mjs';

export const xdotool = promisify(execFile).bind(null, 'xdotool');
export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A window that never comes fails the wait with its title, rather than holding the file until it times out.
const WINDOW_WAIT_MS = 60000;

export async function windowId(title) {
  const end = Date.now() + WINDOW_WAIT_MS;
  for (;;) {
    const left = end - Date.now();
    try {
      const { stdout } = await xdotool(['search', '--sync', '--onlyvisible', '--name', `^${title}$`], { timeout: left });
      return stdout.trim().split('\n')[0];
    } catch (error) {
      // A window closing while the search reads it fails the search at once: look again.
      if (error.killed || Date.now() + 100 >= end) {
        throw new Error(`no window titled "${title}" came within ${WINDOW_WAIT_MS / 1000} s`, { cause: error });
      }
      await pause(100);
    }
  }
}

// Waits for the native dialog with this title, focuses it and types the keys as a user would.
export async function answer(title, ...keys) {
  const window = await windowId(title);
  await xdotool(['windowfocus', '--sync', window]);
  await pause(300);
  for (const key of keys) {
    if (key.type) await xdotool(['type', '--delay', '1', key.type]);
    else await xdotool(['key', key]);
    await pause(100);
  }
}

// Runs the steps in the chooser with this title until it closes. A chooser's first showing in a process takes a
// moment before it listens to keys, and a busy machine may drop a key while the chooser settles.
async function inChooserUntilClosed(title, steps) {
  await answer(title);
  await pause(700);
  for (let attempt = 1; ; attempt++) {
    await steps();
    try {
      await windowGone(title, 4000);
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Types the path into the file chooser with this title and accepts it.
export function choose(title, path) {
  return inChooserUntilClosed(title, async () => {
    await answer(title, 'ctrl+l', 'ctrl+a', { type: path });
    await answer(title, 'Return');
  });
}

// Picks every file of the folder in the multiple-file chooser with this title: into the folder through the
// location field, then all of its list. The folder's names must share no start, or the field completes it to a file.
export function chooseEveryFile(title, folder) {
  return inChooserUntilClosed(title, async () => {
    await answer(title, 'ctrl+l', { type: `${folder}/` });
    await pause(1000);
    await answer(title, 'Return');
    await pause(1500);
    await answer(title, 'ctrl+a');
    await pause(500);
    await answer(title, 'Return');
  });
}

export async function userOf(app) {
  const main = await windowId('Korvenast');
  const state = (script) => app.session.execute(script);
  return {
    state,
    waitFor: (script, timeoutMs) => app.session.waitFor(script, timeoutMs),
    // The middle of the first element the selector finds, in the window's coordinates.
    async centre(css) {
      const b = await state(`const b = document.querySelector(${JSON.stringify(css)})?.getBoundingClientRect();
                             return b && {x: b.left + b.width / 2, y: b.top + b.height / 2, w: b.width, h: b.height,
                                          left: b.left, top: b.top};`);
      assert.ok(b, `no ${css}`);
      return b;
    },
    // Steps for xdotool; a mousemove is in the window's coordinates.
    async mouse(...steps) {
      await xdotool(['windowfocus', '--sync', main]);
      for (const step of steps) {
        const args = step.map((part) => (typeof part === 'number' ? String(Math.round(part)) : part));
        await xdotool(args[0] === 'mousemove' ? ['mousemove', '--window', main, ...args.slice(1)] : args);
        await pause(60);
      }
    },
    // Records each status message shown from now on, and waits for one that starts with a text. A poll alone can
    // miss a toast on a busy machine: its timer may clear it before the next poll is served.
    async watchStatus() {
      await state(`const seen = [];
        const read = () => {
          const text = document.querySelector('[role=status]')?.textContent ?? '';
          if (text !== '' && text !== seen.at(-1)) seen.push(text);
        };
        window.__statusWatch?.disconnect();
        window.__statusWatch = new MutationObserver(read);
        window.__statusWatch.observe(document.body, { subtree: true, childList: true, characterData: true });
        window.__statusesSeen = seen;`);
      return {
        async shown(start, timeoutMs) {
          try {
            await app.session.waitFor(`return window.__statusesSeen.some((s) => s.startsWith(${JSON.stringify(start)}))`, timeoutMs);
          } catch (error) {
            const seen = await state(`return window.__statusesSeen`);
            throw new Error(`no status "${start}…" in ${timeoutMs} ms; shown meanwhile: ${JSON.stringify(seen)}`, { cause: error });
          }
        },
      };
    },
    async click(css) {
      const clicked = await state(`const el = document.querySelector(${JSON.stringify(css)}); el?.click(); return !!el;`);
      assert.ok(clicked, `no ${css}`);
    },
    async shot(name) {
      mkdirSync('tests/e2e/artifacts', { recursive: true });
      await app.session.afterPaint();
      writeFileSync(`tests/e2e/artifacts/${name}.png`, await app.session.screenshot());
    },
  };
}

// Types into the page's field as a user would, and waits until the page has taken every key. A busy machine can
// drop keys typed while the window settles: the field is then selected and typed again.
export async function typeInto(user, css, text) {
  const field = `document.querySelector(${JSON.stringify(css)})`;
  for (let attempt = 1; ; attempt++) {
    await user.state(`${field}.focus(); ${field}.select()`);
    await user.mouse(['type', text]);
    try {
      await user.waitFor(`return ${field}.value === ${JSON.stringify(text)}`, 5000);
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Saves a password-protected copy of the active tab through its Protect dialog.
export async function protectActiveTab(user, password, path) {
  await user.click('button[title="Protect with a password…"]');
  await user.waitFor(`return !!document.querySelector('[role=dialog] input[placeholder="Password"]')`);
  await typeInto(user, 'input[placeholder="Password"]', password);
  await typeInto(user, 'input[placeholder="Confirm password"]', password);
  await user.mouse(['key', 'Return']);
  await answer('Save protected copy', 'ctrl+a', { type: path }, 'Return');
  await user.waitFor(`return document.querySelector('[role=status]')?.textContent === 'Protected copy saved'
                      && !document.querySelector('[role=dialog]')`, 20000);
}

// The visible windows with this title, none when there is none. A search cut short by an X error (a window
// closing while the search reads it) is made again rather than taken for no window.
export async function visibleWindows(title) {
  for (;;) {
    try {
      const { stdout } = await xdotool(['search', '--onlyvisible', '--name', `^${title}$`]);
      return stdout.trim().split('\n').filter(Boolean);
    } catch (error) {
      if (!/X Error/.test(error.stderr ?? '')) return []; // xdotool fails when it finds none
      await pause(50);
    }
  }
}

// Waits until no window with this title is shown any more.
export async function windowGone(title, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if ((await visibleWindows(title)).length === 0) return;
    await pause(100);
  }
  throw new Error(`${title} is still shown`);
}

// Drags the files from a drag source window onto the middle of the window by hand. The source hands the paths over
// after the release, so it stays until `seen` has found what the page made of them.
export async function dropFiles(files, seen) {
  const source = spawn(join(dirname(binary), '../tests/drag_files'), files, { stdio: 'ignore' });
  try {
    await xdotool(['search', '--sync', '--onlyvisible', '--name', '^drag-files$']);
    await pause(300);
    await xdotool(['mousemove', '1330', '830']);
    await xdotool(['mousedown', '1']);
    for (let i = 1; i <= 12; i++) {
      await xdotool(['mousemove', String(Math.round(1330 - (630 * i) / 12)), String(Math.round(830 - (380 * i) / 12))]);
      await pause(30);
    }
    await xdotool(['mouseup', '1']);
    await seen();
  } finally {
    source.kill();
  }
}
