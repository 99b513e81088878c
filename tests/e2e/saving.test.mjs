import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { convertWithLibreOffice, makePdf, withMarkups } from './lib/pdfs.mjs';
import { drag, windowPoint } from './lib/gestures.mjs';
import { answer, pause, userOf, xdotool } from './lib/ui.mjs';

const RED = '#e5484d';
const BLUE = '#3b82f6';
// A filled box on page 2 and an outlined ellipse on page 3; page 1 has none, so page edits there keep both.
const MARKUPS = [
  { id: 'a-box', page: 2, color: RED, opacity: 1, type: 'rect', x: 150, y: 300, w: 250, h: 150, strokeWidth: 2, fill: RED },
  { id: 'a-ring', page: 3, color: BLUE, opacity: 1, type: 'ellipse', x: 100, y: 100, w: 200, h: 120, strokeWidth: 4 },
];

const PAGE_COUNT = `(document.querySelector('input[aria-label="Page number"]')?.nextElementSibling?.textContent)`;
const markupsOn = (page) =>
  `(document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')?.dataset.markupCount ?? '0')`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;

const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });

// The colour of one point of a page as poppler draws the file, at 36 dpi (half a pixel per point).
function pixelAt(file, page, xPt, yPt) {
  const ppm = execFileSync('pdftoppm', ['-r', '36', '-f', String(page), '-l', String(page), file]);
  const header = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
  const width = Number(header[1]);
  const start = ppm.indexOf('\n', ppm.indexOf('\n', ppm.indexOf('\n') + 1) + 1) + 1;
  const at = start + 3 * (Math.round(yPt / 2) * width + Math.round(xPt / 2));
  return [ppm[at], ppm[at + 1], ppm[at + 2]];
}

const isRed = ([r, g, b]) => r > 200 && g < 120 && b < 120;

function attachments(file) {
  return run('qpdf', '--list-attachments', file);
}

describe('saving and page edits', () => {
  const profile = makeProfile();
  const plan = join(profile.home, 'Site Plan.pdf');
  const copy = join(profile.home, 'Site Plan rev B.pdf');
  const flat = join(profile.home, 'Site Plan for sharing.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(plan, await withMarkups(await makePdf({ pages: 3 }), MARKUPS));
    app = await RunningApp.start({ profile, args: [plan] });
    user = await userOf(app);
    await user.waitFor(`return ${PAGE_COUNT} === 'of 3' && ${markupsOn(2)} === '1'`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const pageShape = (page) =>
    user.state(`const s = document.querySelector('.pdf-page[data-page-number="${page}"]')?.style;
                return s && (parseFloat(s.width) > parseFloat(s.height) ? 'landscape' : 'portrait');`);
  const key = async (keys) => {
    await user.mouse(['mousemove', 700, 400]);
    await xdotool(['key', keys]);
  };

  it('draws the markups the file carries over their pages', async () => {
    await user.waitFor(`return ${markupsOn(3)} === '1'`);
    const box = await user.state(`const r = document.querySelector('.pdf-page[data-page-number="2"] svg.page-markups [data-annot-id] > rect');
                                  return [r.getAttribute('fill'), r.getAttribute('width')]`);
    assert.deepEqual(box, [RED, '250']);
  });

  it('rotates a page and takes it back with Ctrl+Z', async () => {
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) > parseFloat(s.height)`);
    await key('ctrl+z');
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) < parseFloat(s.height)`);
    assert.equal(await pageShape(1), 'portrait');
  });

  it('carries out two quick rotations and two quick Ctrl+Z in order, ending saved', async () => {
    const saveDisabled = `document.querySelector('button[aria-label="Save"]').disabled`;
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.waitFor(`return !${saveDisabled} && !document.querySelector('button[title="Undo (Ctrl+Z)"]').disabled`);
    await user.mouse(['mousemove', 700, 400]);
    await xdotool(['key', '--delay', '30', 'ctrl+z', 'ctrl+z']);
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) < parseFloat(s.height) && ${saveDisabled}
                          && document.querySelector('button[title="Undo (Ctrl+Z)"]').disabled`);
    // Both steps wait to be redone: neither key was lost, and the first redo gives a landscape page.
    await user.click('button[title^="Redo"]');
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) > parseFloat(s.height) && !${saveDisabled}`);
    await key('ctrl+z');
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) < parseFloat(s.height) && ${saveDisabled}`);
  });

  it('inserts a blank page after the current one, moving the markups down, and undoes it', async () => {
    await user.click('button[title="Insert blank page after current"]');
    await user.waitFor(`return ${PAGE_COUNT} === 'of 4' && ${markupsOn(3)} === '1' && ${markupsOn(2)} === '0'`);
    await user.click('button[title="Undo (Ctrl+Z)"]');
    await user.waitFor(`return ${PAGE_COUNT} === 'of 3' && ${markupsOn(2)} === '1'`);
  });

  it('deletes a page, undoes and redoes it, and the markups follow their pages', async () => {
    const button = await user.centre('button[title="Delete page(s)"]');
    await user.mouse(['mousemove', button.x, button.y], ['click', '1']);
    await user.waitFor(`return ${PAGE_COUNT} === 'of 2' && ${markupsOn(1)} === '1' && ${markupsOn(2)} === '1'`);
    // The keyboard went back to the document: Return and Space do not delete another page.
    assert.equal(await user.state(`return document.activeElement?.hasAttribute('data-document-view')`), true);
    await user.mouse(['key', 'Return'], ['key', 'space']);
    await pause(800);
    assert.equal(await user.state(`return ${PAGE_COUNT}`), 'of 2');
    await key('ctrl+z');
    await user.waitFor(`return ${PAGE_COUNT} === 'of 3' && ${markupsOn(1)} === '0' && ${markupsOn(2)} === '1'`);
    await key('ctrl+y');
    await user.waitFor(`return ${PAGE_COUNT} === 'of 2' && ${markupsOn(1)} === '1'
                        && document.querySelector('.pdf-page[data-page-number="1"] .textLayer').textContent.includes('Sheet 2')`);
    await user.shot('saving-after-delete-dark');
  });

  it('saves with Ctrl+S: the edited pages, the markups for any viewer and the editable copy', async () => {
    const before = readFileSync(plan);
    await key('ctrl+s');
    await user.waitFor(`return ${toast}.startsWith('Saved Site Plan.pdf')`);
    assert.equal(await user.state(`return ${toast}`), 'Saved Site Plan.pdf — markups visible in any viewer, editable here');
    assert.notDeepEqual(readFileSync(plan), before);
    assert.match(run('qpdf', '--check', plan), /No syntax or stream encoding errors/);
    assert.match(run('pdfinfo', plan), /Pages:\s+2\n/);
    assert.match(attachments(plan), /vexlit-annotations\.json/);
    assert.match(run('qpdf', '--json', '--json-key=qpdf', plan), /"\/Annots": \[\s*"/);
    // Another viewer draws the box from the native copy, on what is now page 1.
    assert.ok(isRed(pixelAt(plan, 1, 275, 375)), 'the box is drawn in the saved file');
    assert.ok(!isRed(pixelAt(plan, 1, 500, 700)), 'nothing red outside it');
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', plan, 'tests/e2e/artifacts/saving-saved']);
    assert.equal(await user.state(`return document.querySelector('button[aria-label="Save"]').disabled`), true);
  });

  it('saves a copy through Save As, and the tab takes its name', async () => {
    await key('ctrl+shift+s');
    await answer('Save As', 'ctrl+a', { type: copy }, 'Return');
    await user.waitFor(`return ${toast} === 'Saved Site Plan rev B.pdf'`);
    await user.waitFor(`return document.querySelector('[role=tab]').textContent.includes('Site Plan rev B.pdf')`);
    assert.match(run('qpdf', '--check', copy), /No syntax or stream encoding errors/);
    assert.ok(isRed(pixelAt(copy, 1, 275, 375)));
  });

  it('writes a flattened copy after asking, and the tab stays as it was', async () => {
    await user.click('button[aria-label="Flatten"]');
    await answer('Flatten & Save As', 'Return');
    await answer('Save Flattened Copy', 'ctrl+a', { type: flat }, 'Return');
    await user.waitFor(`return ${toast}.startsWith('Flattened copy saved')`);
    assert.equal(
      await user.state(`return ${toast}`),
      'Flattened copy saved: Site Plan for sharing.pdf — original stays editable',
    );
    assert.match(run('qpdf', '--check', flat), /No syntax or stream encoding errors/);
    assert.doesNotMatch(attachments(flat), /vexlit-annotations/);
    // No page keeps an annotation: the marks are in the content only.
    assert.doesNotMatch(run('qpdf', '--json', '--json-key=qpdf', flat), /"\/Annots": \[\s*"/);
    assert.ok(isRed(pixelAt(flat, 1, 275, 375)), 'the box is burnt into the page');
    assert.ok(await user.state(`return document.querySelector('[role=tab]').textContent.includes('Site Plan rev B.pdf')`));
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', flat, 'tests/e2e/artifacts/saving-flattened']);
  });

  it('gives the saved markups back in a new run', async () => {
    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [plan] });
    user = await userOf(app);
    await user.waitFor(`return ${PAGE_COUNT} === 'of 2' && ${markupsOn(1)} === '1' && ${markupsOn(2)} === '1'`, 20000);
    const ring = await user.state(`const e = document.querySelector('.pdf-page[data-page-number="2"] svg.page-markups [data-annot-id] > ellipse');
                                   return [e.getAttribute('stroke'), e.getAttribute('stroke-width')]`);
    assert.deepEqual(ring, [BLUE, '4']);
    assert.ok(existsSync(flat));
    await user.click('button[title="Light mode"]');
    await user.shot('saving-reopened-light');
  });
});

describe('the markup renderer', () => {
  const c = { page: 1, color: RED, opacity: 1 };
  const KINDS = [
    { ...c, id: 'a-hl', type: 'highlight', color: '#ffc53d', rects: [{ x: 70, y: 80, w: 300, h: 30 }] },
    { ...c, id: 'a-ul', type: 'underline', rects: [{ x: 70, y: 120, w: 200, h: 14 }] },
    { ...c, id: 'a-rect', type: 'rect', x: 70, y: 160, w: 90, h: 60, strokeWidth: 3, fill: BLUE, fillOpacity: 0.3 },
    { ...c, id: 'a-ell', type: 'ellipse', x: 180, y: 160, w: 90, h: 60, strokeWidth: 3 },
    { ...c, id: 'a-arrow', type: 'arrow', x1: 300, y1: 220, x2: 400, y2: 160, strokeWidth: 3 },
    { ...c, id: 'a-ink', type: 'ink', points: [430, 220, 460, 170, 490, 210, 520, 165], strokeWidth: 3 },
    { ...c, id: 'a-text', type: 'text', x: 70, y: 250, w: 200, h: 20, fontSize: 16, text: 'Verify footing depth\nsecond line' },
    { ...c, id: 'a-note', type: 'note', x: 300, y: 250, text: 'See detail' },
    { ...c, id: 'a-stamp', type: 'stamp', x: 350, y: 245, w: 150, h: 40, label: 'APPROVED' },
    { ...c, id: 'a-callout', type: 'callout', x: 70, y: 310, w: 90, h: 60, shape: 'cloud', label: 'CRANE', labelDx: 120, labelDy: 0, strokeWidth: 2, icon: 'crane' },
    { ...c, id: 'a-cloud', type: 'cloudshape', x: 330, y: 310, w: 120, h: 60, strokeWidth: 2 },
    { ...c, id: 'a-larrow', type: 'larrow', x1: 70, y1: 420, x2: 260, y2: 470, via: [160, 400], label: 'STAGING', strokeWidth: 3, head: true, dashed: true },
    { ...c, id: 'a-leader', type: 'leader', x: 330, y: 400, w: 150, h: 30, tipX: 300, tipY: 470, fontSize: 12, text: 'Check elevation', strokeWidth: 2 },
    { ...c, id: 'a-scale', type: 'scale', x1: 70, y1: 520, x2: 170, y2: 520, realLength: 10, unit: 'ft' },
    { ...c, id: 'a-measure', type: 'measure', points: [70, 560, 270, 560, 270, 620], strokeWidth: 2, color: BLUE },
    { ...c, id: 'a-crane', type: 'crane', cx: 430, cy: 590, r1: 50, r2: 75, label: 'C1', strokeWidth: 2 },
    { ...c, id: 'a-ledger', type: 'mledger', x: 70, y: 650, w: 180, h: 60 },
    { ...c, id: 'a-legend', type: 'legend', x: 300, y: 690, w: 120, h: 44, entries: [{ label: 'CRANE', color: RED }, { label: 'STAGING', color: BLUE }] },
    { ...c, id: 'a-field', type: 'formfield', kind: 'text', name: 'customer', label: 'Customer', x: 450, y: 690, w: 120, h: 22 },
  ];
  let app;
  let user;

  before(async () => {
    const profile = makeProfile();
    const file = join(profile.home, 'Markup kinds.pdf');
    writeFileSync(file, await withMarkups(await makePdf({ pages: 1 }), KINDS));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('draws every markup read-only over the page, letting the text layer take the pointer', async () => {
    await user.waitFor(`return ${markupsOn(1)} === '${KINDS.length}'`, 20000);
    const layer = await user.state(`const svg = document.querySelector('.pdf-page svg.page-markups');
      return [svg.querySelectorAll('[data-annot-id]').length, getComputedStyle(svg).pointerEvents, svg.textContent.includes('second line')]`);
    // A text box shows every line of its text, the second as well.
    assert.deepEqual(layer, [KINDS.length, 'none', true]);
    assert.match(await user.state(`return document.querySelector('.pdf-page svg.page-markups').textContent`), /Measurement 1~ 26 ft/);
    await user.shot('markup-kinds-dark');
  });
});

// A page of Ghostscript's with a title and 4 MB of photo noise kept losslessly: larger than one write of the page.
const LARGE_PAGE = `%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 24 scalefont setfont
72 720 moveto (Sheet A-101 site plan) show
36 100 translate 540 540 scale
/row 3600 string def
1200 1200 8 [1200 0 0 -1200 0 1200]
{ 0 1 3599 { row exch rand -7 bitshift 255 and put } for row } false 3 colorimage
showpage
`;

describe('a file larger than one write', () => {
  const profile = makeProfile();
  const folder = join(profile.home, 'plans');
  const file = join(folder, 'Large Plan.pdf');
  let app;
  let user;

  before(async () => {
    mkdirSync(folder);
    writeFileSync(join(profile.root, 'large.ps'), LARGE_PAGE);
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dAutoFilterColorImages=false', '-sColorImageFilter=FlateEncode',
      '-dDownsampleColorImages=false', '-o', file, join(profile.root, 'large.ps')]);
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return ${PAGE_COUNT} === 'of 1' && !!document.querySelector('.pdf-page[data-page-number="1"]')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('saves an edit whole, leaving nothing else in its folder', async () => {
    assert.ok(statSync(file).size > 4 * 1024 * 1024, 'the fixture spans several writes');
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]')?.style;
                        return !!s && parseFloat(s.width) > parseFloat(s.height)`);
    await user.mouse(['mousemove', 700, 400]);
    await xdotool(['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Large Plan.pdf')`, 30000);
    assert.match(run('qpdf', '--check', file), /No syntax or stream encoding errors/);
    assert.match(run('pdfinfo', file), /Page rot:\s+90\n/);
    assert.match(run('pdftotext', file, '-'), /Sheet A-101 site plan/);
    assert.ok(statSync(file).size > 4 * 1024 * 1024, 'the photo is kept whole');
    assert.deepEqual(readdirSync(folder), ['Large Plan.pdf']);
  });
});

// Files other programs made, each saved twice through the window: each save an update after the bytes before it.
describe('saving over a file another program made', () => {
  const profile = makeProfile();
  const folder = join(profile.home, 'received');
  const files = {};
  let app;
  let user;

  before(async () => {
    mkdirSync(folder);
    files.ghostscript = join(folder, 'Site Walk.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', files.ghostscript,
      '-c', '/Helvetica findfont 14 scalefont setfont 72 720 moveto (Site walk notes, level 2) show showpage']);
    const html = join(profile.root, 'Punch List.html');
    writeFileSync(html, '<html><body><h1>Punch list</h1><p>Unit 4: touch up the stair rail.</p></body></html>');
    convertWithLibreOffice(html, folder);
    files.libreoffice = join(folder, 'Punch List.pdf');
    writeFileSync(join(profile.root, 'rfi.tex'), String.raw`\documentclass{article}\begin{document}Request for information 12: footing depth at grid C.\end{document}`);
    run('pdflatex', '-interaction=nonstopmode', '-halt-on-error', `-output-directory=${profile.root}`, join(profile.root, 'rfi.tex'));
    files.pdflatex = join(folder, 'RFI 12.pdf');
    writeFileSync(files.pdflatex, readFileSync(join(profile.root, 'rfi.pdf')));
    app = await RunningApp.start({ profile, args: Object.values(files) });
    user = await userOf(app);
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 3`, 30000);
  });
  after(async () => {
    await app?.stop();
  });

  const tool = (id) => `.markup-panel button[data-tool="${id}"]`;
  const count = `Number(document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')?.dataset.markupCount ?? 0)`;
  const startsWith = (bytes, head) => bytes.length > head.length && bytes.subarray(0, head.length).equals(head);
  // Red pixels poppler draws in a box of page points on page 1, at 36 dpi.
  const redIn = (file, [x0, y0, x1, y1]) => {
    const ppm = execFileSync('pdftoppm', ['-r', '36', '-f', '1', '-l', '1', file]);
    const header = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
    const width = Number(header[1]);
    const start = ppm.indexOf('\n', ppm.indexOf('\n', ppm.indexOf('\n') + 1) + 1) + 1;
    let red = 0;
    for (let y = Math.round(y0 / 2); y <= Math.round(y1 / 2); y++) {
      for (let x = Math.round(x0 / 2); x <= Math.round(x1 / 2); x++) {
        const at = start + 3 * (y * width + x);
        if (isRed([ppm[at], ppm[at + 1], ppm[at + 2]])) red++;
      }
    }
    return red;
  };
  const checked = (file) => {
    assert.match(run('qpdf', '--check', file), /No syntax or stream encoding errors/);
    execFileSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dPDFSTOPONERROR', '-sDEVICE=nullpage', file]);
    assert.match(attachments(file), /vexlit-annotations\.json/);
  };
  const boxes = [[100, 150, 260, 260], [320, 400, 480, 520]];
  const showTab = async (title) => {
    const tab = await user.centre(`[role=tab][title$="${title}"]`);
    await user.mouse(['mousemove', tab.x, tab.y], ['click', '1']);
  };

  for (const [maker, name] of [['Ghostscript', 'ghostscript'], ['LibreOffice', 'libreoffice'], ['pdflatex', 'pdflatex']]) {
    it(`saves a box on a ${maker} file as an update, and a second box as one after it`, async () => {
      const file = files[name];
      const title = file.split('/').pop();
      await showTab(title);
      await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes(${JSON.stringify(title)})
                          && !!document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')`, 20000);
      let before = readFileSync(file);
      for (const [i, [x0, y0, x1, y1]] of boxes.entries()) {
        await user.click(tool('rect'));
        await user.waitFor(`return document.querySelector(${JSON.stringify(tool('rect'))}).getAttribute('aria-pressed') === 'true'`);
        await drag(app, await windowPoint(user, 1, x0, y0), await windowPoint(user, 1, x1, y1));
        await user.waitFor(`return ${count} === ${i + 1}`);
        const status = await user.watchStatus();
        await user.mouse(['mousemove', 700, 400]);
        await xdotool(['key', 'ctrl+s']);
        await status.shown(`Saved ${title}`, 30000);
        const saved = readFileSync(file);
        assert.ok(startsWith(saved, before), `save ${i + 1} keeps the bytes before it`);
        checked(file);
        for (const box of boxes.slice(0, i + 1)) assert.ok(redIn(file, box) > 20, `poppler draws box ${box}`);
        before = saved;
      }
      execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', file, `tests/e2e/artifacts/saving-update-${name}`]);
    });
  }

  it('gives both boxes of each file back in a new run', async () => {
    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: Object.values(files) });
    user = await userOf(app);
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 3`, 30000);
    for (const file of Object.values(files)) {
      const title = file.split('/').pop();
      await showTab(title);
      await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.title.endsWith(${JSON.stringify(title)})
                          && ${count} === 2`, 30000);
    }
    await user.shot('saving-update-reopened');
  });
});
