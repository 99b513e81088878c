// A company kit stored in a profile as the program stores it, and the steps a user takes in its editor.

import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { xdotool } from './ui.mjs';

export const appDataOf = (profile) => join(profile.dataHome, 'com.korvenast.desktop');
export const storedDoc = (profile, key) => JSON.parse(readFileSync(join(appDataOf(profile), `${key}.json`), 'utf8'));
export const buttonNamed = (text) =>
  `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;
export const toast = `document.querySelector('[role=status]')?.textContent`;
// Null while the editor is not drawn (a wait then tries again rather than failing on the first look).
export const kitField = (label) =>
  `[...document.querySelectorAll('[data-company-kit] label')].find((l) => l.textContent.startsWith(${JSON.stringify(label)}))?.querySelector('input')`;

// Company details with a 60 × 40 blue PNG logo, one site preset and one image stamp.
export function storeKit(profile) {
  const logoFile = join(profile.root, 'logo.png');
  execFileSync('convert', ['-size', '60x40', 'xc:#1040c0', `PNG24:${logoFile}`]);
  const logo = `data:image/png;base64,${readFileSync(logoFile).toString('base64')}`;
  const documents = {
    'company-kit': {
      companyName: 'Harbour Roofing',
      companyAddress: '12 Quay Street, Portside',
      companyPhone: '555-0100',
      licenseNumbers: ['RC-1', 'RC-2'],
      authorName: 'Sam Rivera',
      logoDataUrl: logo,
    },
    'site-presets': [{ id: 'crane', label: 'CRANE ZONE', color: '#e5484d', kind: 'callout', shape: 'circle' }],
    stamps: [{ id: 's-1', name: 'Approved', dataUrl: logo, width: 60, height: 40 }],
  };
  mkdirSync(appDataOf(profile), { recursive: true });
  for (const [key, value] of Object.entries(documents)) {
    writeFileSync(join(appDataOf(profile), `${key}.json`), JSON.stringify(value));
  }
}

export function kitSteps(user) {
  const press = async (text) => {
    await user.waitFor(`return !!${buttonNamed(text)} && !${buttonNamed(text)}.disabled`);
    await user.state(`${buttonNamed(text)}.click()`);
  };
  return {
    press,
    // Real typing, replacing what the field holds.
    async typeInto(field, text) {
      await user.state(`${field}.focus(); ${field}.select()`);
      await user.mouse();
      await xdotool(['type', '--delay', '20', text]);
      await user.waitFor(`return ${field}.value === ${JSON.stringify(text)}`);
    },
    async openCompanyKit() {
      // A window just started may not show its toolbar yet.
      await user.waitFor(`return !!document.querySelector('button[title="Settings (F1)"]')`, 20000);
      await user.click('button[title="Settings (F1)"]');
      await press('Company Kit');
      await user.waitFor(`return !!document.querySelector('[data-company-kit] input')`);
    },
    previewLines: () =>
      user.state(`return [...document.querySelectorAll('[data-kit-import] li')].map((l) => l.textContent)`),
  };
}
