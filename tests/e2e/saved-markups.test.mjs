import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { drag, windowPoint } from './lib/gestures.mjs';
import { PDFDocument } from './lib/pdflib.mjs';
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

// A Letter cover whose site plan is a dense drawing (slow to draw), an ARCH D and an 11 × 17 sheet, each
// labelled with its sheet name, as Ghostscript writes them.
function ghostscriptSheetSet(path, sheets) {
  const ps = `${path}.ps`;
  const pages = sheets.map(({ size: [w, h], label, dense }) => [
    `<< /PageSize [${w} ${h}] >> setpagedevice [/Label (${label}) /PAGELABEL pdfmark`,
    `/Helvetica findfont 36 scalefont setfont 72 ${h - 100} moveto (${label}) show`,
    dense ? '0.2 setlinewidth 12345 srand 0 1 29999 { pop rand 540 mod 36 add rand 600 mod 36 add moveto'
      + ' rand 540 mod 36 add rand 600 mod 36 add lineto stroke } for' : '',
    'showpage',
  ].join('\n'));
  writeFileSync(ps, `%!PS\n${pages.join('\n')}\n`);
  execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite', `-sOutputFile=${path}`, ps]);
}

// The cover either slow to draw, so that the background reading of the file waits for it, or plain, so that the
// saved markups are back before that reading starts.
const COVERS = [
  { name: 'a cover slow to draw', dense: true },
  { name: 'its markups restored first', dense: false },
];
const sheetsOf = ({ dense }) => [
  { size: [612, 792], label: 'Cover', dense },
  { size: [2592, 1728], label: 'A-101' },
  { size: [1224, 792], label: 'A-102' },
];

describe('a file saved here with markups, opened again', () => {
  const profile = makeProfile();
  const files = COVERS.map((cover) => ({
    cover,
    set: join(profile.home, `Tower set${cover.dense ? '' : ' plain'}.pdf`),
    packet: join(profile.home, `Tower packet${cover.dense ? '' : ' plain'}.pdf`),
  }));
  const paths = files.flatMap(({ set, packet }) => [set, packet]);
  let app;
  let user;

  const markups = (page) =>
    `Number(document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')?.dataset.markupCount ?? 0)`;
  // Once every tab has loaded, so that none opening later takes the front.
  const showTab = async (path, tabs = paths.length) => {
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === ${tabs}
                        && !document.querySelector('[role=tab][aria-busy=true]')`, 30000);
    const tab = await user.centre(`[role=tab][title="${path}"]`);
    await user.mouse(['mousemove', tab.x - 20, tab.y], ['click', '1']);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.title === ${JSON.stringify(path)}
                        && !!document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')`, 20000);
  };
  // Each sheet as the view lays it out (its overlay's view box is the page in points) and its thumbnail's label.
  const sheets = `return [1, 2, 3].map((n) => {
    const box = document.querySelector('.pdf-page[data-page-number="' + n + '"] svg.page-markups')?.viewBox.baseVal;
    return { size: box ? [box.width, box.height] : null,
             label: document.querySelector('[data-thumbnail="' + n + '"]')?.textContent ?? '' }; })`;

  before(async () => {
    const manifest = { version: 1, meta: { packageType: 'daily', jobName: 'Tower' }, pdfs: [], photos: [], options: {} };
    for (const { cover, set, packet } of files) {
      ghostscriptSheetSet(set, sheetsOf(cover));
      ghostscriptSheetSet(packet, sheetsOf(cover));
      const doc = await PDFDocument.load(readFileSync(packet));
      doc.setKeywords([`KorvenastJobPackage:${Buffer.from(JSON.stringify(manifest)).toString('base64')}`]);
      writeFileSync(packet, await doc.save());
    }

    // Each gets one markup drawn and is saved.
    app = await RunningApp.start({ profile, args: paths });
    user = await userOf(app);
    for (const path of paths) {
      await showTab(path);
      await user.click('.markup-panel button[data-tool="rect"]');
      await drag(app, await windowPoint(user, 1, 100, 100), await windowPoint(user, 1, 300, 200));
      await user.waitFor(`return ${markups(1)} === 1`);
      await user.mouse(['key', 'ctrl+s']);
      await user.waitFor(`return ${toast}.startsWith('Saved ${basename(path)}')`, 20000);
    }
    await app.stop({ keepProfile: true });
    app = null;
  });
  // Each file on its own, as the one file opening: nothing else holds up its saved markups.
  const reopen = async (path) => {
    await app?.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [path] });
    user = await userOf(app);
    await showTab(path, 1);
  };
  after(async () => {
    await app?.stop();
  });

  for (const { cover, set, packet } of files) {
    it(`shows every sheet at its own size and with its label, with ${cover.name}`, async () => {
      await reopen(set);
      await user.waitFor(`return ${markups(1)} === 1`, 20000);
      const expected = sheetsOf(cover).map(({ size, label }) => ({ size, label: `${label} · ` }));
      const matches = `const seen = (() => { ${sheets} })();
        const want = ${JSON.stringify(expected)};
        return seen.every((s, i) => JSON.stringify(s.size) === JSON.stringify(want[i].size) && s.label.startsWith(want[i].label));`;
      try {
        await user.waitFor(matches, 20000);
      } finally {
        await user.shot(`saved-markups-sheets${cover.dense ? '' : '-plain'}`);
      }
      const seen = await user.state(sheets);
      assert.deepEqual(seen.map((s) => s.size), expected.map((s) => s.size));
    });

    it(`still opens the job package as a package, with ${cover.name}`, async () => {
      await reopen(packet);
      await user.waitFor(`return ${markups(1)} === 1`, 20000);
      await user.click('button[aria-label="Package"]');
      await user.waitFor(`return !!document.querySelector('[data-foreign-package]')`, 20000);
    });
  }
});
