/// <reference types="node" />
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFNumber,
  type PDFHexString,
} from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot } from '../../markup';
import { everyMarkup } from '../../testing/markupFixtures';
import { makeFormPdf, makePdf } from '../../testing/pdfFixtures';
import {
  darkest,
  hasTool,
  qpdfAttachment,
  qpdfCheck,
  renderGrey,
  runOnPdf,
  TOOLS_PRESENT,
} from '../../testing/pdfTools';
import { loadPdf } from '../pdf';
import { savedBytes } from './embedAnnots';
import { NATIVE_NM_PREFIX } from './sidecar';
import { SIDECAR_NAME } from './sidecarReading';
import { LOAD_OPTIONS } from './saveOptions';
import { baselineOf, lastSection, updateAfter } from './update';

const withTools = it.skipIf(!TOOLS_PRESENT || !hasTool('gs'));

const startsWith = (bytes: Uint8Array, head: Uint8Array) =>
  bytes.length >= head.length && Buffer.compare(bytes.subarray(0, head.length), head) === 0;
const tailText = (bytes: Uint8Array, from: number) =>
  Buffer.from(bytes.subarray(from)).toString('latin1');

/** A letter page of text as Ghostscript writes it (a cross-reference table). */
function ghostscriptPdf(pages: number): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), 'gs-fixture-'));
  try {
    const ps = Array.from(
      { length: pages },
      (_, i) =>
        `/Helvetica findfont 14 scalefont setfont 72 700 moveto (Sheet ${i + 1} notes) show showpage`,
    ).join('\n');
    writeFileSync(join(dir, 'in.ps'), ps);
    execFileSync('gs', [
      '-q',
      '-dNOPAUSE',
      '-dBATCH',
      '-sDEVICE=pdfwrite',
      `-sOutputFile=${join(dir, 'out.pdf')}`,
      join(dir, 'in.ps'),
    ]);
    return new Uint8Array(readFileSync(join(dir, 'out.pdf')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function tableOf(bytes: Uint8Array): Promise<Uint8Array> {
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  return doc.save({ useObjectStreams: false });
}

const BOX: Annot = {
  id: 'a-box',
  page: 1,
  type: 'rect',
  color: '#111111',
  opacity: 1,
  x: 100,
  y: 200,
  w: 200,
  h: 100,
  strokeWidth: 2,
  fill: '#111111',
};

/** The markup ids of the file's sidecar and the program's native copies on its pages, as pdf.js reads them. */
async function readBack(bytes: Uint8Array) {
  const sidecar = JSON.parse(qpdfAttachment(bytes, SIDECAR_NAME)) as { annots: Annot[] };
  const pdf = await loadPdf(bytes.slice());
  const copies: string[] = [];
  for (let p = 1; p <= pdf.numPages; p++) {
    for (const a of (await (await pdf.getPage(p)).getAnnotations()) as { subtype: string }[]) {
      if (a.subtype === 'Stamp') copies.push(`${p}`);
    }
  }
  await pdf.destroy();
  return { ids: sidecar.annots.map((a) => a.id), copies: copies.length };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('a save written as an update after the file', () => {
  const sources: [string, () => Promise<Uint8Array>, 'table' | 'stream'][] = [
    ['a Ghostscript file', () => Promise.resolve(ghostscriptPdf(3)), 'table'],
    [
      'a file of object and cross-reference streams',
      () =>
        makePdf({
          pages: [
            [612, 792],
            [612, 792],
          ],
          text: 'Sheet',
        }),
      'stream',
    ],
    [
      'a file with a cross-reference table',
      async () => tableOf(await makePdf({ text: 'Sheet' })),
      'table',
    ],
    [
      'a linearized file',
      async () => {
        const pdf = await makePdf({
          pages: [
            [612, 792],
            [612, 792],
          ],
          text: 'Sheet',
        });
        return new Uint8Array(runOnPdf(pdf, 'qpdf', (path) => ['--linearize', path, '-']));
      },
      'stream',
    ],
  ];

  withTools.each(sources)(
    '%s: keeps its bytes, adds a section of its kind, and stacks a second save',
    async (_, make, kind) => {
      const file = await make();
      const before = lastSection(file)!;
      expect(before.kind).toBe(kind);

      const first = await savedBytes(file, [BOX, ...everyMarkup(1).slice(0, 3)], {}, {}, true);
      expect(startsWith(first, file)).toBe(true);
      qpdfCheck(first);
      const added = lastSection(first)!;
      expect(added.kind).toBe(kind);
      expect(added.offset).toBeGreaterThan(file.length);
      expect(tailText(first, added.offset)).toContain(`/Prev ${before.offset}`);
      expect(await readBack(first)).toEqual({
        ids: [
          'a-box',
          ...everyMarkup(1)
            .slice(0, 3)
            .map((a) => a.id),
        ],
        copies: 4,
      });
      // poppler and Ghostscript draw the box's native copy.
      expect(darkest(renderGrey(first), 110, 210, 180, 80)).toBeLessThan(60);
      runOnPdf(first, 'gs', (path) => [
        '-q',
        '-dNOPAUSE',
        '-dBATCH',
        '-dPDFSTOPONERROR',
        '-sDEVICE=nullpage',
        path,
      ]);

      // The second save drops the box and moves nothing else: only the update's copies are on the pages.
      const second = await savedBytes(first, everyMarkup(1).slice(0, 3), {}, {}, true);
      expect(startsWith(second, first)).toBe(true);
      qpdfCheck(second);
      expect(tailText(second, lastSection(second)!.offset)).toContain(`/Prev ${added.offset}`);
      expect(await readBack(second)).toEqual({
        ids: everyMarkup(1)
          .slice(0, 3)
          .map((a) => a.id),
        copies: 3,
      });
      expect(darkest(renderGrey(second), 110, 210, 180, 80)).toBeGreaterThan(200);

      // Objects an earlier update dropped stay dropped: a third save like the second adds no more than it did.
      const third = await savedBytes(second, everyMarkup(1).slice(0, 3), {}, {}, true);
      qpdfCheck(third);
      expect(third.length - second.length).toBeLessThanOrEqual(second.length - first.length);
    },
  );

  it('holds only what the save changed', async () => {
    const file = await makePdf({
      pages: Array.from({ length: 200 }, () => [612, 792]),
      text: 'A long line of the estimate text on every sheet',
    });
    const saved = await savedBytes(file, [BOX], {}, {}, true);
    expect(saved.length - file.length).toBeLessThan(file.length / 4);

    // A box on every sheet gives the section a long index; the save after it still finds the section.
    const everySheet = Array.from({ length: 200 }, (_, i) => ({
      ...BOX,
      id: `a-${i}`,
      page: i + 1,
    }));
    const marked = await savedBytes(saved, everySheet, {}, {}, true);
    expect(lastSection(marked)).toMatchObject({ kind: 'stream' });
    const again = await savedBytes(marked, everySheet.slice(1), {}, {}, true);
    expect(startsWith(again, marked)).toBe(true);
  });

  it('keeps the native copies of pages whose markups are as the file records them', async () => {
    const onTwo = { ...BOX, id: 'a-two', page: 2 };
    const ring = { ...everyMarkup(2)[1]!, id: 'a-ring' };
    const file = await makePdf({
      pages: [
        [612, 792],
        [612, 792],
      ],
      text: 'Sheet',
    });
    const first = await savedBytes(file, [BOX, onTwo, ring], {}, {}, true);
    const copies = async (bytes: Uint8Array) => {
      const doc = await PDFDocument.load(bytes);
      return doc.getPages().map((page) =>
        (page.node.Annots()?.asArray() ?? []).map((ref) => {
          const annot = doc.context.lookup(ref) as PDFDict;
          const name = (annot.get(PDFName.of('NM')) as PDFHexString).decodeText();
          return `${name.slice(NATIVE_NM_PREFIX.length)} ${annot.lookup(PDFName.of('AP'), PDFDict).get(PDFName.of('N'))!.toString()}`;
        }),
      );
    };
    const [pageOne, pageTwo] = await copies(first);

    // Page 2's two markups change places: drawn again, in the new order; page 1 keeps its copy.
    const second = await savedBytes(first, [BOX, ring, onTwo], {}, {}, true);
    qpdfCheck(second);
    const [oneAfter, twoAfter] = await copies(second);
    expect(oneAfter).toEqual(pageOne);
    expect(twoAfter!.map((copy) => copy.split(' ')[0])).toEqual(['a-ring', 'a-two']);
    expect(twoAfter).not.toContain(pageTwo![0]);
    expect(second.length - first.length).toBeLessThan(first.length - file.length);
  });

  withTools('keeps a value one update wrote through the next', async () => {
    const file = await makeFormPdf();
    const first = await savedBytes(file, [], { name: 'Checked on site' }, {}, true);
    const second = await savedBytes(first, [BOX], { name: 'Checked on site' }, {}, true);
    expect(startsWith(second, first)).toBe(true);
    qpdfCheck(second);
    const value = JSON.parse(
      runOnPdf(second, 'qpdf', (path) => ['--json', '--json-key=acroform', path]).toString(),
    ) as {
      acroform: { fields: { value: string }[] };
    };
    expect(value.acroform.fields[0]!.value).toBe('u:Checked on site');
    expect((await PDFDocument.load(second)).getForm().getTextField('name').getText()).toBe(
      'Checked on site',
    );
  });

  it('writes a file whose last cross-reference section is not where it says whole', async () => {
    const made = Buffer.from(await makePdf({ text: 'Sheet' })).toString('latin1');
    const file = new Uint8Array(
      Buffer.from(made.replace(/startxref\s+\d+/, 'startxref 17'), 'latin1'),
    );
    expect(lastSection(file)).toBeNull();
    const saved = await savedBytes(file, [BOX], {}, {}, true);
    expect(startsWith(saved, file)).toBe(false);
    expect(lastSection(saved)).not.toBeNull();
  });
});

describe('the objects an update holds', () => {
  /** A page holding, directly, a dictionary in a dictionary and an array: `/Extra << /Inner << /Value 1 >> /List [1 2] >>`. */
  async function nestedFile(): Promise<Uint8Array> {
    const doc = await PDFDocument.create();
    const page = doc.addPage([612, 792]);
    page.node.set(PDFName.of('Extra'), doc.context.obj({ Inner: { Value: 1 }, List: [1, 2] }));
    return doc.save();
  }

  type Edit = (extra: PDFDict, doc: PDFDocument) => void;
  const inner = (extra: PDFDict) => extra.get(PDFName.of('Inner')) as PDFDict;
  const list = (extra: PDFDict) => extra.get(PDFName.of('List')) as PDFArray;
  const cases: [string, Edit, boolean][] = [
    [
      'a value inside a dictionary it holds',
      (e) => inner(e).set(PDFName.of('Value'), PDFNumber.of(2)),
      true,
    ],
    ['a key taken out of a dictionary it holds', (e) => inner(e).delete(PDFName.of('Value')), true],
    ['an item of an array it holds', (e) => list(e).set(0, PDFNumber.of(3)), true],
    ['an item added to an array it holds', (e) => list(e).push(PDFNumber.of(3)), true],
    [
      'an array put in the place of an equal one',
      (e, doc) => e.set(PDFName.of('List'), doc.context.obj([1, 2])),
      false,
    ],
    [
      'a number made anew with its value',
      (e) => inner(e).set(PDFName.of('Value'), PDFNumber.of(1)),
      false,
    ],
  ];

  it.each(cases)(
    'holds the page after a change of %s only when it reads otherwise',
    async (_, edit, written) => {
      const file = await nestedFile();
      const doc = await PDFDocument.load(file, LOAD_OPTIONS);
      const baseline = baselineOf(doc);
      const page = doc.getPage(0);
      edit(page.node.get(PDFName.of('Extra')) as PDFDict, doc);
      const update = tailText(updateAfter(doc, file, baseline)!, file.length);
      const numbers = [...update.matchAll(/(\d+) 0 obj/g)].map((found) => Number(found[1]));
      expect(numbers.includes(page.ref.objectNumber)).toBe(written);
    },
  );
});
