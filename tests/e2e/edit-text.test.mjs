import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, doubleClick, hover, press, windowPoint } from './lib/gestures.mjs';
import { userOf } from './lib/ui.mjs';

// One page from each of three programs: a word processor, Ghostscript and LaTeX (when installed).
const HAVE_LATEX = spawnSync('pdflatex', ['--version']).status === 0;
const PAGE = { writer: 1, ghostscript: 2, latex: 3 };

const FODT = `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
 </office:font-face-decls>
 <office:automatic-styles>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in"
    fo:margin-top="1in" fo:margin-bottom="1in" fo:margin-left="1in" fo:margin-right="1in"/></style:page-layout>
  <style:style style:name="H" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.3in"/>
    <style:text-properties style:font-name="Liberation Sans" fo:font-size="16pt" fo:font-weight="bold"/></style:style>
  <style:style style:name="P" style:family="paragraph">
    <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="H">Daily site report</text:p>
  <text:p text:style-name="P">Concrete pour on level two<text:line-break/>starts at seven tomorrow.</text:p>
 </office:text></office:body>
</office:document>
`;

// Dark blue text on a pale yellow panel, and a line turned 30° that is not offered.
const POSTSCRIPT = `%!PS
<< /PageSize [612 792] >> setpagedevice
0.98 0.93 0.72 setrgbcolor 50 560 512 180 rectfill
0.1 0.15 0.45 setrgbcolor
/Helvetica findfont 18 scalefont setfont 72 690 moveto (Crane lift window closes at noon) show
/Helvetica findfont 12 scalefont setfont 72 650 moveto (Deliveries use the north gate only) show
72 636 moveto (and wait at the marked bay.) show
/Helvetica-Bold findfont 40 scalefont setfont gsave 300 300 translate 30 rotate 0 0 moveto (TURNED) show grestore
showpage
`;

const LATEX = String.raw`\documentclass[12pt]{article}
\pagestyle{empty}
\begin{document}
\noindent Rebar inspection passed for the east stair core.

\bigskip
\noindent Formwork strips on Friday\\
weather permitting.
\end{document}
`;

function makeDocument(dir, file) {
  const env = { ...process.env, HOME: dir };
  writeFileSync(join(dir, 'report.fodt'), FODT);
  execFileSync('soffice', [`-env:UserInstallation=file://${dir}/lo`, '--headless', '--convert-to', 'pdf',
    '--outdir', dir, join(dir, 'report.fodt')], { env, stdio: 'ignore', timeout: 120000 });
  writeFileSync(join(dir, 'board.ps'), POSTSCRIPT);
  execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-o', join(dir, 'board.pdf'), join(dir, 'board.ps')]);
  const parts = [join(dir, 'report.pdf'), join(dir, 'board.pdf')];
  if (HAVE_LATEX) {
    writeFileSync(join(dir, 'notes.tex'), LATEX);
    execFileSync('pdflatex', ['-interaction=nonstopmode', 'notes.tex'], { cwd: dir, env, stdio: 'ignore' });
    parts.push(join(dir, 'notes.pdf'));
  }
  execFileSync('qpdf', ['--empty', '--pages', ...parts, '--', file]);
}

/** The box of a word on a page, in points from the top-left corner, as poppler reads it. */
function wordBox(file, page, word) {
  const xml = execFileSync('pdftotext', ['-bbox', '-f', String(page), '-l', String(page), file, '-'], { encoding: 'utf8' });
  for (const m of xml.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
    if (m[5] === word) {
      const [x1, y1, x2, y2] = m.slice(1, 5).map(Number);
      return { x: x1, y: y1, w: x2 - x1, h: y2 - y1, cx: (x1 + x2) / 2, cy: (y1 + y2) / 2 };
    }
  }
  throw new Error(`no "${word}" on page ${page}`);
}

// In the order drawn: the page's own text, then the markups over it.
const pageText = (file, page) =>
  execFileSync('pdftotext', ['-raw', '-f', String(page), '-l', String(page), file, '-'], { encoding: 'utf8' })
    .replace(/\s+/g, ' ');

/** A page as poppler draws it at 72 dpi: the colour of a point. */
function rendered(file, page) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', String(page), '-l', String(page), file], { maxBuffer: 1 << 24 });
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  const width = Number(header[1]);
  return (x, y) => {
    const at = header[0].length + 3 * (Math.round(y) * width + Math.round(x));
    return [ppm[at], ppm[at + 1], ppm[at + 2]];
  };
}

/** The darkest point inside a box of a rendered page. */
function inkIn(px, box) {
  let best = null;
  for (let y = Math.ceil(box.y); y < box.y + box.h; y++) {
    for (let x = Math.ceil(box.x); x < box.x + box.w; x++) {
      const sum = px(x, y).reduce((a, b) => a + b, 0);
      if (!best || sum < best.sum) best = { x, y, sum };
    }
  }
  return best;
}

const near = (rgb, hex, tolerance = 6) =>
  [1, 3, 5].every((i, c) => Math.abs(rgb[c] - parseInt(hex.slice(i, i + 2), 16)) <= tolerance);

const groups = (page) =>
  `[...document.querySelectorAll('.pdf-page[data-page-number="${page}"] .markup-layer > [data-annot-id]')]`;
const count = (page) => `${groups(page)}.length`;
const linesOf = (page, i) => `[...${groups(page)}.at(${i}).querySelectorAll('text')].map((t) => t.textContent)`;
const outlines = (page) => `[...document.querySelectorAll('.pdf-page[data-page-number="${page}"] .text-block-outlines rect')]`;
const editor = `document.querySelector('.edit-text-editor')`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const tool = (id) => `.markup-panel button[data-tool="${id}"]`;

describe('editing the page’s own text', () => {
  const profile = makeProfile();
  const dir = mkdtempSync(join(tmpdir(), 'korvenast-edit-text-'));
  const file = join(profile.home, 'Site notes.pdf');
  const original = join(dir, 'original.pdf');
  let app;
  let user;

  const start = async () => {
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && !!document.querySelector('.pdf-page svg.page-markups')`, 20000);
    await user.click(tool('textedit'));
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool('textedit'))}).getAttribute('aria-pressed') === 'true'`);
  };
  const showPage = async (page, blocks) => {
    await user.state(`document.querySelector('.pdf-page[data-page-number="${page}"]').scrollIntoView({ block: 'start' })`);
    await user.waitFor(`return ${outlines(page)}.length === ${blocks}`, 10000);
  };
  const at = (page, box) => windowPoint(user, page, box.cx, box.cy);
  const open = async (page, word, text) => {
    await click(app, await at(page, wordBox(original, page, word)));
    await user.waitFor(`return ${editor}?.value === ${JSON.stringify(text)} && document.activeElement === ${editor}
      && ${editor}.selectionEnd - ${editor}.selectionStart === ${text.length}`);
  };
  const closed = () => user.waitFor(`return !${editor}`);

  before(async () => {
    makeDocument(dir, original);
    execFileSync('cp', [original, file]);
    await start();
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('outlines a word processor’s blocks, strengthens the hovered one, and retypes one line and two', async () => {
    await showPage(PAGE.writer, 2);
    await hover(app, await at(PAGE.writer, wordBox(original, PAGE.writer, 'seven')));
    const opacities = `${outlines(PAGE.writer)}.map((r) => r.getAttribute('fill-opacity'))`;
    await user.waitFor(`return JSON.stringify(${opacities}) === '["0.045","0.14"]'`);
    await user.shot('edit-text-hover');

    await open(PAGE.writer, 'report', 'Daily site report');
    const look = await user.state(`const s = getComputedStyle(${editor}); return [s.fontWeight, s.fontFamily]`);
    assert.deepEqual(look, ['700', 'Helvetica, Arial, sans-serif'], 'the editor takes the heading’s bold sans face');
    await user.mouse(['type', 'Site diary'], ['key', 'Return']);
    await closed();
    await user.waitFor(`return ${count(PAGE.writer)} === 1`);
    assert.deepEqual(await user.state(`return ${linesOf(PAGE.writer, -1)}`), ['Site diary']);

    await open(PAGE.writer, 'seven', 'Concrete pour on level two\nstarts at seven tomorrow.');
    await user.mouse(['type', 'Concrete pour on level one'], ['key', 'Return'], ['type', 'starts at nine sharp']);
    await user.waitFor(`return ${editor}?.value === 'Concrete pour on level one\\nstarts at nine sharp'`);
    assert.equal(await user.state(`return ${count(PAGE.writer)}`), 1, 'Enter in a paragraph only breaks the line');
    await user.shot('edit-text-editor');
    await user.mouse(['key', 'ctrl+Return']);
    await closed();
    await user.waitFor(`return ${count(PAGE.writer)} === 2`);
    assert.deepEqual(await user.state(`return ${linesOf(PAGE.writer, -1)}`), ['Concrete pour on level one', 'starts at nine sharp']);
    await user.shot('edit-text-writer');
  });

  it('covers an emptied Ghostscript line in the sampled panel colour, and offers no turned text', async () => {
    await showPage(PAGE.ghostscript, 2);
    await open(PAGE.ghostscript, 'noon', 'Crane lift window closes at noon');
    await user.mouse(['key', 'BackSpace']);
    await user.waitFor(`return ${editor}?.value === ''`);
    await user.mouse(['key', 'Return']);
    await closed();
    await user.waitFor(`return ${count(PAGE.ghostscript)} === 1`);
    const [fill, text] = await user.state(`const g = ${groups(PAGE.ghostscript)}.at(-1);
      return [g.querySelector('rect').getAttribute('fill'), g.textContent]`);
    // The panel is 0.98 0.93 0.72 of white.
    assert.equal(fill, '#faedb8');
    assert.equal(text, '');

    // Undone the patch goes and the page's text shows again; redone it is back.
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return ${count(PAGE.ghostscript)} === 0`);
    await press(app, 'y', [CONTROL]);
    await user.waitFor(`return ${count(PAGE.ghostscript)} === 1`);

    // Under the select tool a double-click opens the patch's editor.
    await user.click(tool('select'));
    await doubleClick(app, await at(PAGE.ghostscript, wordBox(original, PAGE.ghostscript, 'window')));
    await user.waitFor(`return ${editor}?.value === '' && document.activeElement === ${editor}`);
    await user.mouse(['key', 'Escape']);
    await closed();
    await user.click(tool('textedit'));
  });

  it('discards on Escape and adds nothing for an unchanged LaTeX line', { skip: !HAVE_LATEX && 'pdflatex is not installed' }, async () => {
    await showPage(PAGE.latex, 2);
    const line = 'Rebar inspection passed for the east stair core.';
    await open(PAGE.latex, 'inspection', line);
    await user.mouse(['type', 'Something else'], ['key', 'Escape']);
    await closed();
    await open(PAGE.latex, 'inspection', line);
    await user.mouse(['key', 'Return']);
    await closed();
    assert.equal(await user.state(`return ${count(PAGE.latex)}`), 0, 'Escape and an unchanged line add nothing');
    assert.equal(
      await user.state(`return document.querySelector(${JSON.stringify(tool('textedit'))}).getAttribute('aria-pressed')`),
      'true',
      'Escape in the editor leaves the tool on',
    );
    await open(PAGE.latex, 'inspection', line);
    await user.mouse(['type', 'Rebar inspection failed at the east stair core.'], ['key', 'Return']);
    await user.waitFor(`return ${count(PAGE.latex)} === 1`);
  });

  it('saves the new text over covered glyphs, and reopened edits a patch again with undo and redo', async () => {
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Site notes.pdf')`, 20000);

    const writer = pageText(file, PAGE.writer);
    assert.match(writer, /Site diary/);
    assert.match(writer, /Concrete pour on level one starts at nine sharp/);
    if (HAVE_LATEX) assert.match(pageText(file, PAGE.latex), /failed at the east stair core/);

    // Where the old glyphs had ink, the saved page shows the patch's background.
    const covered = [
      [PAGE.writer, 'tomorrow.', '#ffffff'],
      [PAGE.ghostscript, 'noon', '#faedb8'],
    ];
    for (const [page, word, bg] of covered) {
      const ink = inkIn(rendered(original, page), wordBox(original, page, word));
      assert.ok(ink.sum < 3 * 160, `"${word}" has ink in the original`);
      const now = rendered(file, page)(ink.x, ink.y);
      assert.ok(near(now, bg), `"${word}" is covered in ${bg}: ${now}`);
    }

    await app.stop({ keepProfile: true });
    await start();
    await showPage(PAGE.writer, 2);
    await user.waitFor(`return ${count(PAGE.writer)} === 2`);
    await open(PAGE.writer, 'report', 'Site diary');
    await user.mouse(['type', 'Site diary B'], ['key', 'Return']);
    await closed();
    const heading = `${linesOf(PAGE.writer, 0)}.join('|')`;
    await user.waitFor(`return ${heading} === 'Site diary B'`);
    assert.equal(await user.state(`return ${count(PAGE.writer)}`), 2, 'the patch is edited, not added again');
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return ${heading} === 'Site diary'`);
    await press(app, 'y', [CONTROL]);
    await user.waitFor(`return ${heading} === 'Site diary B'`);
    await user.shot('edit-text-reopened');
  });
});

// A paragraph of three lines on a page of each program, its first line the widest: measured wider than its own face
// runs, that line would wrap once the last one is changed.
const THREE = {
  writer: ['Scaffold on the north elevation is tagged for use', 'until Thursday, when the south run', 'gets its new ties'],
  ghostscript: ['Crane lift window closes at noon sharp today', 'and opens again at two for the', 'tower section lifts'],
  latex: ['Rebar at the east stair core was checked and passed', 'by the engineer on Monday and the', 'pour goes ahead now'],
};

function makeThreeLineDocument(dir, file) {
  const env = { ...process.env, HOME: dir };
  const breaks = (lines) => lines.join('<text:line-break/>');
  const sans = '<style:style style:name="S" style:family="paragraph"><style:text-properties '
    + 'style:font-name="Liberation Sans" fo:font-size="14pt"/></style:style></office:automatic-styles>';
  writeFileSync(join(dir, 'scaffold.fodt'), FODT.replace('</office:automatic-styles>', sans).replace(
    /<office:text>[\s\S]*<\/office:text>/, `<office:text><text:p text:style-name="S">${breaks(THREE.writer)}</text:p></office:text>`));
  execFileSync('soffice', [`-env:UserInstallation=file://${dir}/lo`, '--headless', '--convert-to', 'pdf',
    '--outdir', dir, join(dir, 'scaffold.fodt')], { env, stdio: 'ignore', timeout: 120000 });
  const shows = THREE.ghostscript.map((line, i) => `72 ${700 - 17 * i} moveto (${line}) show`).join('\n');
  writeFileSync(join(dir, 'lift.ps'), `%!PS\n<< /PageSize [612 792] >> setpagedevice\n/Helvetica findfont 14 scalefont setfont\n${shows}\nshowpage\n`);
  execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-o', join(dir, 'lift.pdf'), join(dir, 'lift.ps')]);
  const parts = [join(dir, 'scaffold.pdf'), join(dir, 'lift.pdf')];
  if (HAVE_LATEX) {
    writeFileSync(join(dir, 'rebar.tex'), String.raw`\documentclass[12pt]{article}
\pagestyle{empty}
\begin{document}
\noindent ${THREE.latex.join(String.raw`\\` + '\n')}
\end{document}
`);
    execFileSync('pdflatex', ['-interaction=nonstopmode', 'rebar.tex'], { cwd: dir, env, stdio: 'ignore' });
    parts.push(join(dir, 'rebar.pdf'));
  }
  execFileSync('qpdf', ['--empty', '--pages', ...parts, '--', file]);
}

/** The page's text lines as poppler reads them, in the order drawn. */
const pageLines = (file, page) =>
  execFileSync('pdftotext', ['-raw', '-f', String(page), '-l', String(page), file, '-'], { encoding: 'utf8' })
    .split('\n').map((line) => line.trim()).filter((line) => line !== '');

describe('changing one line of a three-line block', () => {
  const profile = makeProfile();
  const dir = mkdtempSync(join(tmpdir(), 'korvenast-edit-lines-'));
  const file = join(profile.home, 'Three lines.pdf');
  const original = join(dir, 'original.pdf');
  let app;
  let user;

  before(async () => {
    makeThreeLineDocument(dir, original);
    execFileSync('cp', [original, file]);
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && !!document.querySelector('.pdf-page svg.page-markups')`, 20000);
    await user.click(tool('textedit'));
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  const cases = [
    ['a word processor', PAGE.writer, THREE.writer, 'ties', 'bracing'],
    ['Ghostscript', PAGE.ghostscript, THREE.ghostscript, 'lifts', 'jumps'],
    ['LaTeX', PAGE.latex, THREE.latex, 'now', 'today'],
  ];
  const changed = (lines, word, replacement) => [...lines.slice(0, -1), lines.at(-1).replace(word, replacement)];

  for (const [program, page, lines, word, replacement] of cases) {
    it(`keeps the untouched lines of ${program}’s block whole on screen`, { skip: page === PAGE.latex && !HAVE_LATEX && 'pdflatex is not installed' }, async () => {
      await user.state(`document.querySelector('.pdf-page[data-page-number="${page}"]').scrollIntoView({ block: 'start' })`);
      await user.waitFor(`return ${outlines(page)}.length === 1`, 10000);
      await click(app, await windowPoint(user, page, wordBox(original, page, word).cx, wordBox(original, page, word).cy));
      await user.waitFor(`return ${editor}?.value === ${JSON.stringify(lines.join('\n'))} && document.activeElement === ${editor}`);
      // The last word of the last line goes and another takes its place.
      await user.mouse(['key', 'ctrl+End'], ...[...word].map(() => ['key', 'BackSpace']), ['type', replacement]);
      await user.waitFor(`return ${editor}?.value === ${JSON.stringify(changed(lines, word, replacement).join('\n'))}`);
      await user.mouse(['key', 'ctrl+Return']);
      await user.waitFor(`return !${editor} && ${count(page)} === 1`);
      assert.deepEqual(await user.state(`return ${linesOf(page, -1)}`), changed(lines, word, replacement));
      await user.shot(`edit-text-three-lines-${page}`);
    });
  }

  it('saves each block with the same lines as on screen', async () => {
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Three lines.pdf')`, 20000);
    for (const [program, page, lines, word, replacement] of cases) {
      if (page === PAGE.latex && !HAVE_LATEX) continue;
      const saved = pageLines(file, page);
      const want = changed(lines, word, replacement);
      // The new lines follow the page's own, each on a line of its own.
      const last = saved.lastIndexOf(want.at(-1));
      assert.deepEqual(saved.slice(last - 2, last + 1), want, `${program}: ${JSON.stringify(saved)}`);
    }
  });
});
