import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf, withMarkups } from './lib/pdfs.mjs';
import { userOf } from './lib/ui.mjs';

const RED = '#e5484d';
const MARKUPS = [
  { id: 'a-box', page: 2, color: RED, opacity: 1, type: 'rect', x: 150, y: 300, w: 250, h: 150, strokeWidth: 2, fill: RED },
  { id: 'a-ring', page: 3, color: '#3b82f6', opacity: 1, type: 'ellipse', x: 100, y: 100, w: 200, h: 120, strokeWidth: 4 },
];
const PAGE_COUNT = `(document.querySelector('input[aria-label="Page number"]')?.nextElementSibling?.textContent)`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;

describe('a save right after opening', () => {
  let app;

  after(async () => {
    await app?.stop();
  });

  it('keeps every markup the file carries, even before they are drawn', async () => {
    const profile = makeProfile();
    const file = join(profile.home, 'Punch list.pdf');
    writeFileSync(file, await withMarkups(await makePdf({ pages: 3 }), MARKUPS));
    app = await RunningApp.start({ profile, args: [file] });
    const user = await userOf(app);
    // Ctrl+S as soon as the pages show.
    await user.waitFor(`return ${PAGE_COUNT} === 'of 3'`, 20000);
    await user.mouse(['mousemove', 700, 400], ['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Punch list.pdf')`, 20000);
    const saved = JSON.parse(execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8' }));
    assert.deepEqual(saved.annots.map((a) => [a.id, a.page]), [['a-box', 2], ['a-ring', 3]]);
    // Any viewer shows them too: the saved file carries their native copies.
    assert.match(execFileSync('qpdf', ['--json', '--json-key=qpdf', file], { encoding: 'utf8' }), /"\/Annots": \[\s*"/);
  });
});
