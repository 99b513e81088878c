import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, drag, press, SHIFT, windowPoint } from './lib/gestures.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, pause, userOf } from './lib/ui.mjs';

const count = (page) =>
  `Number(document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')?.dataset.markupCount ?? 0)`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const tool = (id) => `.markup-panel button[data-tool="${id}"]`;
const editor = `document.querySelector('[data-annot-text-editor]')`;
const labelEditor = `document.querySelector('.label-editor')`;
const lastGroup = (page) =>
  `[...document.querySelectorAll('.pdf-page[data-page-number="${page}"] .markup-layer > [data-annot-id]')].at(-1)`;

// The markup list the program keeps in the file, read back with qpdf.
function savedMarkups(file) {
  const json = execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8' });
  return JSON.parse(json).annots;
}

// The colour of one point of a page as poppler draws the file, at 72 dpi.
function pixelAt(file, page, xPt, yPt) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', String(page), '-l', String(page), file]);
  const header = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
  const width = Number(header[1]);
  const start = ppm.indexOf('\n', ppm.indexOf('\n', ppm.indexOf('\n') + 1) + 1) + 1;
  const at = start + 3 * (Math.round(yPt) * width + Math.round(xPt));
  return [ppm[at], ppm[at + 1], ppm[at + 2]];
}

describe('drawing tools and the markup side panel', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Site walk.pdf');
  let app;
  let user;

  before(async () => {
    // Page 1 from Ghostscript with two lines of text; page 2 ours, empty, for drawing.
    const gsPage = join(profile.home, 'gs.pdf');
    const ours = join(profile.home, 'ours.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', gsPage,
      '-c', '/Helvetica findfont 16 scalefont setfont',
      '72 700 moveto (Concrete pour on level two starts at seven) show',
      '72 680 moveto (Crane lift window closes at noon sharp) show showpage']);
    writeFileSync(ours, await makePdf({ pages: 1 }));
    execFileSync('qpdf', ['--empty', '--pages', gsPage, ours, '--', file]);
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && !!document.querySelector('.pdf-page[data-page-number="2"] svg.page-markups')`, 20000);
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (page, x, y) => windowPoint(user, page, x, y);
  const choose = async (id) => {
    await user.click(tool(id));
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool(id))}).getAttribute('aria-pressed') === 'true'`);
  };
  const waitCount = (page, n) => user.waitFor(`return ${count(page)} === ${n}`);

  it('draws boxes, squares them with Shift, and adds nothing for a click or a sliver', async () => {
    await choose('rect');
    const n = await user.state(`return ${count(2)}`);
    await click(app, await at(2, 100, 100));
    await drag(app, await at(2, 100, 120), await at(2, 140, 122));
    await pause(200);
    assert.equal(await user.state(`return ${count(2)}`), n, 'a click and a 2 pt sliver add nothing');
    await drag(app, await at(2, 100, 100), await at(2, 180, 150));
    await waitCount(2, n + 1);
    await choose('ellipse');
    await drag(app, await at(2, 300, 100), await at(2, 380, 130), { keys: [SHIFT] });
    await waitCount(2, n + 2);
    const [w, h] = await user.state(`const e = ${lastGroup(2)}.querySelector('ellipse');
      return [2 * e.getAttribute('rx'), 2 * e.getAttribute('ry')].map(Number)`);
    assert.ok(Math.abs(w - h) < 0.5 && w > 60, `square ellipse ${w}×${h}`);
  });

  it('types a clicked text box in place and fits its height to the wrapped lines', async () => {
    await choose('text');
    await click(app, await at(2, 100, 220));
    await user.waitFor(`return !!${editor}`);
    assert.equal(await user.state(`return getComputedStyle(${editor}).borderTopWidth`), '0px', 'a click box has no frame');
    const words = 'Rebar inspection passed for the east stair core and north wall';
    await user.mouse(['type', words]);
    await user.waitFor(`return ${editor}.value === ${JSON.stringify(words)}`);
    await click(app, await at(2, 500, 700));
    await user.waitFor(`return !${editor}`);
    const lines = await user.state(`return ${lastGroup(2)}.querySelectorAll('tspan').length`);
    assert.ok(lines >= 3, `the text wraps to ${lines} lines in its 180 pt`);
    await user.shot('drawing-text-box');
  });
});
