import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { PDFDocument, PDFHexString, PDFName } from './lib/pdflib.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { vastPng } from './lib/photos.mjs';
import { userOf } from './lib/ui.mjs';

const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;

// A received file whose sidecar is the given JSON text, attached as the program names it, and whose pages carry
// native copies named for the ids given (a plain box each, as any viewer draws them).
async function receivedFile(folder, sidecarText, copies = []) {
  const doc = await PDFDocument.load(await makePdf({ pages: 2 }));
  for (const id of copies) {
    const copy = doc.context.obj({ Type: 'Annot', Subtype: 'Square', Rect: [300, 300, 340, 340], C: [1, 0, 0] });
    copy.set(PDFName.of('NM'), PDFHexString.fromText(`vexlit:${id}`));
    doc.getPage(0).node.addAnnot(doc.context.register(copy));
  }
  const plain = join(folder, 'plain.pdf');
  writeFileSync(plain, await doc.save());
  const sidecar = join(folder, 'vexlit-annotations.json');
  writeFileSync(sidecar, sidecarText);
  const file = join(folder, 'Received.pdf');
  execFileSync('qpdf', [plain, file, '--add-attachment', sidecar, '--key=vexlit-annotations.json', '--']);
  return file;
}

const savedSidecar = (file) =>
  execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8', maxBuffer: 1 << 28 });
const nativeNames = (file) =>
  [...execFileSync('qpdf', ['--json', '--json-key=qpdf', file], { encoding: 'utf8', maxBuffer: 1 << 28 })
    .matchAll(/"\/NM": "u:vexlit:([^"]*)"/g)].map(([, id]) => id).sort();
const shownIds = `[...document.querySelectorAll('.markup-layer > [data-annot-id]')].map((g) => g.getAttribute('data-annot-id'))`;

describe('a received file with saved markups this version cannot read', () => {
  let app;
  afterEach(async () => {
    await app?.stop();
    app = null;
  });

  const open = async (file, profile) => {
    app = await RunningApp.start({ profile, args: [file] });
    return userOf(app);
  };
  const save = async (user) => {
    await user.mouse(['mousemove', 700, 400], ['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Received.pdf')`, 60000);
  };

  const rect = (id, fields = '') =>
    `{"id":"${id}","page":1,"color":"#e5484d","opacity":1,"type":"rect","x":72,"y":200,"w":120,"h":80,"strokeWidth":2${fields}}`;
  const vast = `data:image/png;base64,${vastPng(16000, 16000).toString('base64')}`;
  const HOSTILE = [
    ['an unknown kind', rect('a-kind').replace('"rect"', '"hexagon"')],
    ['a colour by name', rect('a-red').replace('"#e5484d"', '"red"')],
    ['an opacity of 1.5', rect('a-opacity').replace('"opacity":1', '"opacity":1.5')],
    ['a coordinate as text', rect('a-text-x').replace('"x":72', '"x":"12"')],
    ['a coordinate of 1e400', rect('a-inf').replace('"x":72', '"x":1e400')],
    ['a width of 1e308', rect('a-huge').replace('"w":120', '"w":1e308')],
    ['a stamp of 16000 × 16000 pixels', `{"id":"a-vast","page":1,"color":"#111827","opacity":1,"type":"stamp","x":72,"y":320,"w":100,"h":100,"imageData":"${vast}"}`],
    ['a text of 1 MB', `{"id":"a-1mb","page":1,"color":"#111827","opacity":1,"type":"text","x":72,"y":450,"w":300,"h":40,"fontSize":12,"text":"${'word '.repeat(200000)}"}`],
    ['a word of 3,000 letters', `{"id":"a-word","page":1,"color":"#111827","opacity":1,"type":"text","x":72,"y":480,"w":300,"h":40,"fontSize":12,"text":"${'L'.repeat(3000)}"}`],
    ['a label of 10 MB', `{"id":"a-10mb","page":1,"color":"#e5484d","opacity":1,"type":"stamp","x":72,"y":520,"w":100,"h":40,"label":"${'L'.repeat(10 << 20)}"}`],
  ];

  it('shows what it can, says how many it cannot, and writes those back unchanged with their native copies', async () => {
    const profile = makeProfile();
    const good = rect('a-good');
    const text = `{"version":1,"annots":[${HOSTILE.map(([, record]) => record).join(',')},${good}]}`;
    const file = await receivedFile(profile.home, text, ['a-good', 'a-red', 'a-inf']);
    const user = await open(file, profile);
    await user.waitFor(`return ${toast} === '10 saved markups in this file can’t be shown by this version — saving keeps them as they are.'`, 30000);
    await user.waitFor(`return JSON.stringify(${shownIds}) === '["a-good"]'`, 10000);
    await user.shot('saved-markups-unreadable');

    await save(user);
    execFileSync('qpdf', ['--check', file]);
    const saved = savedSidecar(file);
    // The shown markup as the program writes it, then every record it could not read in its own text.
    assert.equal(saved, `{"version":1,"annots":[${good},${HOSTILE.map(([, record]) => record).join(',')}]}`);
    // Each shown markup has one fresh copy; the copies of the records kept stay.
    assert.deepEqual(nativeNames(file), ['a-good', 'a-inf', 'a-red']);
  });

  it('opens 100,000 saved markups at once, shows those within the bounds, and keeps the rest', async () => {
    const profile = makeProfile();
    const records = Array.from({ length: 100000 }, (_, i) =>
      rect(`a-${i}`).replace('"page":1', `"page":${(i % 2) + 1}`).replace('"x":72', `"x":${i % 500}`));
    const file = await receivedFile(profile.home, `{"version":1,"annots":[${records.join(',')}]}`);
    const user = await open(file, profile);
    // The page answers while it reads them; the longest wait is printed, not judged.
    let longest = 0;
    const end = Date.now() + 60000;
    for (;;) {
      const asked = Date.now();
      const told = await user.state(`return ${toast}`);
      longest = Math.max(longest, Date.now() - asked);
      if (told === '98,000 saved markups in this file can’t be shown by this version — saving keeps them as they are.') break;
      assert.ok(Date.now() < end, `no message within a minute; the last was ${told}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    console.log(`longest answer of the page while it read 100,000 saved markups: ${longest} ms`);
    await user.waitFor(`return document.querySelectorAll('.pdf-page[data-page-number="1"] .markup-layer > [data-annot-id]').length === 1000`, 30000);

    await save(user);
    const saved = JSON.parse(savedSidecar(file));
    assert.equal(saved.annots.length, 100000);
    assert.deepEqual(new Set(saved.annots.map((a) => a.id)).size, 100000);
  });
});
