// What tests of the Package Builder and the JSA Builder do in their dialogs.

import { statSync, writeFileSync } from 'node:fs';

import { makePdf } from './pdfs.mjs';
import { answer, pause } from './ui.mjs';

export const DIALOG = '[role=dialog]';
export const inDialog = (tag, label) =>
  `[...document.querySelectorAll('${DIALOG} ${tag}')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`;
export const button = (label) => inDialog('button', label);
export const toast = `document.querySelector('[role=status]')?.textContent`;
export const activeTab = `document.querySelector('[role=tab][aria-selected=true]')?.textContent`;
export const tabCount = `document.querySelectorAll('[role=tab]').length`;

export async function writePdf(path, pages, label) {
  writeFileSync(path, await makePdf({ pages, label }));
}

export function builderSteps(user) {
  return {
    // A choice of the page's select, as its change event brings it.
    setSelect: (css, value) =>
      user.state(`const s = document.querySelector(${JSON.stringify(css)});
                  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, ${JSON.stringify(value)});
                  s.dispatchEvent(new Event('change', { bubbles: true }));`),
    async openBuilder() {
      await user.click('button[aria-label="Package"]');
      await user.waitFor(`return document.querySelector('${DIALOG}')?.textContent.includes('Package Builder')`);
    },
    // Saves the active tab to a new file and waits until that file is written.
    async saveActiveAs(path) {
      const before = statSync(path, { throwIfNoEntry: false })?.mtimeMs;
      await user.mouse(['key', 'ctrl+shift+s']);
      await answer('Save As', 'ctrl+a', { type: path }, 'Return');
      await user.waitFor(`return ${activeTab}?.startsWith(${JSON.stringify(path.split('/').at(-1))})
                          && !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`, 20000);
      for (let i = 0; i < 100 && statSync(path, { throwIfNoEntry: false })?.mtimeMs === before; i++) await pause(100);
    },
  };
}
