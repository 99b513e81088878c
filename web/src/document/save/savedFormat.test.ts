import {
  decodePDFRawStream,
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFHexString,
  PDFName,
  PDFRawStream,
  PDFString,
} from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot } from '../../markup';
import { everyMarkup, textField } from '../../testing/markupFixtures';
import { dataUrlOf, pngHeader } from '../../images/fixtures';
import { makePdf } from '../../testing/pdfFixtures';
import {
  darkest,
  pdfinfoPages,
  qpdfAttachment,
  qpdfAttachments,
  qpdfCheck,
  qpdfJson,
  qpdfObjects,
  renderGrey,
  runOnPdf,
  TOOLS_MISSING_MESSAGE,
  TOOLS_PRESENT,
} from '../../testing/pdfTools';
import { loadPdf } from '../pdf';
import { flattenAnnots } from './draw';
import { embedAnnots } from './embedAnnots';
import { attachSidecar, NATIVE_NM_PREFIX, removeSidecar, stripNativeAnnots } from './sidecar';
import { parseSidecar, readSidecarContent, SIDECAR_NAME } from './sidecarReading';

if (!TOOLS_PRESENT) console.warn(TOOLS_MISSING_MESSAGE);
const withTools = it.skipIf(!TOOLS_PRESENT);

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

const encode = (value: unknown) => new TextEncoder().encode(JSON.stringify(value));

async function sidecarOf(bytes: Uint8Array): Promise<Annot[] | null> {
  const pdf = await loadPdf(bytes.slice());
  try {
    const content = await readSidecarContent(pdf);
    return content ? (parseSidecar(content)?.annots ?? null) : null;
  } finally {
    await pdf.loadingTask.destroy();
  }
}

const stamps = (bytes: Uint8Array) => qpdfObjects(bytes).filter((o) => o['/Subtype'] === '/Stamp');

describe('parseSidecar', () => {
  const rect = everyMarkup()[0]!;
  const shown = (annots: Annot[]) => ({ annots, kept: { texts: [], ids: [] } });
  it.each([
    ['a version-1 list', { version: 1, annots: [rect] }, shown([rect])],
    ['an empty list', { version: 1, annots: [] }, shown([])],
    ['the version as text', { version: '1', annots: [rect] }, null],
    ['a later version', { version: 2, annots: [rect] }, null],
    ['annots given as an object', { version: 1, annots: { 0: rect } }, null],
  ])('reads %s', (_, value, expected) => {
    expect(parseSidecar(encode(value))).toEqual(expected);
  });

  it('gives null for bytes that are not JSON', () => {
    expect(parseSidecar(new Uint8Array([0x7b, 0xff, 0x00]))).toBeNull();
  });

  const stamp = everyMarkup()[12]!;
  const bigPng = (width: number, height: number) => dataUrlOf(pngHeader(width, height), 'png');

  it('keeps records it cannot show in their own text, and their ids', () => {
    const bad = [
      [
        '{"id":"a-inf","page":1,"color":"#e5484d","opacity":1,"type":"rect","x":1e400,"y":1,"w":1,"h":1,"strokeWidth":1}',
      ],
      [JSON.stringify({ ...rect, id: 'a-huge', w: 1e308 })],
      [JSON.stringify({ ...rect, id: 'a-text-x', x: '12' })],
      [JSON.stringify({ ...rect, id: 'a-type', type: 'constructor' })],
      [JSON.stringify({ ...rect, id: 'a-page', page: 0 })],
      [JSON.stringify({ ...rect, id: 'a-colour', color: 'red' })],
      [JSON.stringify({ ...rect, id: 'a-opacity', opacity: 1.5 })],
      [JSON.stringify({ ...rect, id: 'a-fill', fillOpacity: 2 })],
      [JSON.stringify({ ...stamp, id: 'a-img', imageData: 'javascript:alert(1)' })],
      [JSON.stringify({ ...stamp, id: 'a-svg', imageData: 'data:image/svg+xml;base64,AAAA' })],
      [JSON.stringify({ ...stamp, id: 'a-16k', imageData: bigPng(16000, 16000) })],
      [JSON.stringify({ ...everyMarkup()[8]!, id: 'a-long', text: 'word '.repeat(2001) })],
      [JSON.stringify({ ...everyMarkup()[8]!, id: 'a-run', text: `a ${'x'.repeat(501)} b` })],
      [JSON.stringify({ ...stamp, id: 'a-label', label: 'L '.repeat(251) })],
      [JSON.stringify({ ...rect, opacity: -1 })],
      ['null'],
      ['{ "id" : "a-spaced\\"}]", "type": 7 }'],
    ].map(([text]) => text!);
    const json = `{"annots":[],"version":1, "annots" : [ ${bad.slice(0, 7).join(' ,\n')},${JSON.stringify(rect)},${bad.slice(7).join(',')} ]}`;
    const saved = parseSidecar(new TextEncoder().encode(json))!;
    expect(saved.annots).toEqual([rect]);
    expect(saved.kept.texts).toEqual(bad);
    // The copy of a shown markup is that markup's, even where a kept record shares its id.
    expect(saved.kept.ids).toEqual([
      'a-inf',
      'a-huge',
      'a-text-x',
      'a-type',
      'a-page',
      'a-colour',
      'a-opacity',
      'a-fill',
      'a-img',
      'a-svg',
      'a-16k',
      'a-long',
      'a-run',
      'a-label',
      'a-spaced"}]',
    ]);
  });

  it('takes a picture within the pixel bound', () => {
    const fits = { ...stamp, imageData: bigPng(6000, 4000) };
    expect(parseSidecar(encode({ version: 1, annots: [fits] }))!.annots).toEqual([fits]);
  });

  it('keeps the records beyond the counts of a page and of a file unread', () => {
    const onPage = (page: number, n: number) =>
      Array.from({ length: n }, (_, i) => ({ ...rect, id: `a-${page}-${i}`, page }));
    const perPage = parseSidecar(
      encode({ version: 1, annots: [...onPage(1, 1001), ...onPage(2, 3)] }),
    )!;
    expect(perPage.annots).toHaveLength(1003);
    expect(perPage.kept.ids).toEqual(['a-1-1000']);
    const pages = Array.from({ length: 11 }, (_, p) => onPage(p + 1, 1000)).flat();
    const perFile = parseSidecar(encode({ version: 1, annots: pages }))!;
    expect(perFile.annots).toHaveLength(10_000);
    expect(perFile.kept.texts).toHaveLength(1000);
    expect(console.warn).toHaveBeenCalledWith('Kept 980 more saved markups unread');
  });

  it('keeps every markup type of the model', () => {
    expect(parseSidecar(encode({ version: 1, annots: everyMarkup() }))).toEqual(
      shown(everyMarkup()),
    );
  });
});

describe('removeSidecar and stripNativeAnnots', () => {
  withTools(
    'removes every sidecar entry with its AF entry and keeps other attachments in order',
    async () => {
      const doc = await PDFDocument.load(await makePdf());
      await doc.attach(new Uint8Array([1]), 'a.txt', {});
      await attachSidecar(doc, []);
      await doc.attach(new Uint8Array([2]), 'b.txt', {});
      await attachSidecar(doc, []);
      await doc.flush();
      removeSidecar(doc);
      const bytes = await doc.save();
      expect(qpdfAttachments(bytes).match(/^\S+(?= ->)/gm)).toEqual(['a.txt', 'b.txt']);
      const catalog = qpdfObjects(bytes).find((o) => o['/Type'] === '/Catalog')!;
      expect(catalog['/AF']).toHaveLength(2);
    },
  );

  it('leaves a document without embedded files unchanged', async () => {
    const doc = await PDFDocument.load(await makePdf());
    removeSidecar(doc);
    expect(doc.catalog.has(PDFName.of('Names'))).toBe(false);
  });

  it('strips only annotations named with the exact prefix', async () => {
    const doc = await PDFDocument.load(await makePdf());
    const page = doc.getPage(0);
    const add = (nm: string | null, subtype: string) => {
      const dict = doc.context.obj({ Type: 'Annot', Subtype: subtype, Rect: [0, 0, 1, 1] });
      if (nm !== null) dict.set(PDFName.of('NM'), PDFString.of(nm));
      page.node.addAnnot(doc.context.register(dict));
    };
    add(`${NATIVE_NM_PREFIX}a-1`, 'Stamp');
    add(null, 'Widget');
    add('vexlit', 'Stamp');
    add('VEXLIT:a-2', 'Stamp');
    add(null, 'Link');
    stripNativeAnnots(doc);
    const kept = page.node
      .lookup(PDFName.of('Annots'), PDFArray)
      .asArray()
      .map((ref) => {
        const dict = doc.context.lookup(ref, PDFDict);
        return [
          dict.get(PDFName.of('Subtype'))?.toString(),
          (dict.get(PDFName.of('NM')) as PDFString | undefined)?.decodeText(),
        ];
      });
    expect(kept).toEqual([
      ['/Widget', undefined],
      ['/Stamp', 'vexlit'],
      ['/Stamp', 'VEXLIT:a-2'],
      ['/Link', undefined],
    ]);
  });
});

// A resource's name as the writer makes it: a tag and random digits.
const RESOURCE_NAME = /\/([A-Za-z][\w-]*?)-\d+\b/g;

/**
 * Each native copy's appearance by the markup it names: its drawing with resource names made plain (they are drawn
 * at random), and whether its resources hold exactly the names the drawing uses.
 */
async function appearancesOf(
  bytes: Uint8Array,
): Promise<Map<string, { drawing: string; ownResources: boolean }>> {
  const doc = await PDFDocument.load(bytes);
  const found = new Map<string, { drawing: string; ownResources: boolean }>();
  for (const page of doc.getPages()) {
    for (const ref of page.node.Annots()?.asArray() ?? []) {
      const annot = doc.context.lookup(ref, PDFDict);
      if (annot.get(PDFName.of('Subtype')) !== PDFName.of('Stamp')) continue;
      const form = annot.lookup(PDFName.of('AP'), PDFDict).lookup(PDFName.of('N'));
      if (!(form instanceof PDFRawStream)) throw new Error('A copy without a drawn appearance');
      const text = new TextDecoder('latin1').decode(decodePDFRawStream(form).decode());
      const used = new Set(text.match(RESOURCE_NAME));
      const resources = form.dict.lookup(PDFName.of('Resources'), PDFDict);
      const held = ['Font', 'XObject', 'ExtGState'].flatMap((kind) =>
        resources.lookup(PDFName.of(kind), PDFDict).keys().map(String),
      );
      found.set(annot.lookup(PDFName.of('NM'), PDFHexString).decodeText(), {
        drawing: text.replace(RESOURCE_NAME, '/$1'),
        ownResources: held.length === used.size && held.every((name) => used.has(name)),
      });
    }
  }
  return found;
}

describe('embedAnnots', () => {
  it('draws each copy whatever was drawn before it, with only the resources its drawing uses', async () => {
    const annots = [...everyMarkup(1), ...everyMarkup(2)];
    // Pages of two sizes, the first turned: each copy takes its own page's frame.
    const pdf = () =>
      makePdf({
        pages: [
          [612, 792],
          [400, 300],
        ],
        rotateFirst: 90,
      });
    const forward = await appearancesOf(await embedAnnots(await pdf(), annots));
    const backward = await appearancesOf(await embedAnnots(await pdf(), annots.toReversed()));
    expect(forward.size).toBeGreaterThan(annots.length / 2);
    expect(backward).toEqual(forward);
    for (const [id, { ownResources }] of forward) expect(ownResources, id).toBe(true);
  });

  withTools(
    'writes a sidecar, one named native copy per drawn markup and the form field',
    async () => {
      const annots = everyMarkup();
      const saved = await embedAnnots(await makePdf(), annots);
      qpdfCheck(saved);
      expect(pdfinfoPages(saved)).toBe(1);
      expect(JSON.parse(qpdfAttachment(saved, SIDECAR_NAME))).toEqual({ version: 1, annots });
      expect(await sidecarOf(saved)).toEqual(annots);

      // The scale line draws nothing, so it alone has no copy.
      const names = stamps(saved).map((o) => o['/NM']);
      const drawn = annots.filter((a) => a.type !== 'scale');
      expect(names.sort()).toEqual(drawn.map((a) => `u:${NATIVE_NM_PREFIX}${a.id}`).sort());
      expect(qpdfJson(saved).acroform?.fields.map((f) => f.fullname)).toEqual(['customer']);

      // Another viewer draws them: the filled rectangle and the badge stamp are visible.
      const render = renderGrey(saved);
      expect(darkest(render, 30, 30, 40, 20)).toBeLessThan(200);
      expect(darkest(render, 30, 185, 80, 20)).toBeLessThan(200);
    },
  );

  withTools('saving again leaves one sidecar and one copy per markup', async () => {
    const annots = everyMarkup().slice(0, 3);
    const once = await embedAnnots(await makePdf(), annots);
    const twice = await embedAnnots(once, annots);
    expect(qpdfAttachments(twice).match(/ -> /g)).toHaveLength(1);
    expect(stamps(twice)).toHaveLength(3);
    qpdfCheck(twice);
  });

  withTools('writes kept records back in their own text, with their native copies', async () => {
    const [shown, unread] = everyMarkup().slice(0, 2) as [Annot, Annot];
    const once = await embedAnnots(await makePdf(), [shown, unread]);
    const text = JSON.stringify(unread).replace('"x":100', '"x":1e400');
    const kept = { texts: [text], ids: [unread.id] };
    const moved = { ...shown, x: 40 };
    const twice = await embedAnnots(once, [moved], { kept });
    qpdfCheck(twice);
    expect(qpdfAttachment(twice, SIDECAR_NAME)).toBe(
      `{"version":1,"annots":[${JSON.stringify(moved)},${text}]}`,
    );
    const names = stamps(twice).map((o) => o['/NM']);
    expect(names.sort()).toEqual(
      [shown.id, unread.id].map((id) => `u:${NATIVE_NM_PREFIX}${id}`).sort(),
    );
    // Only kept records left: the sidecar still carries them.
    const alone = await embedAnnots(twice, [], { kept });
    expect(qpdfAttachment(alone, SIDECAR_NAME)).toBe(`{"version":1,"annots":[${text}]}`);
    expect(stamps(alone)).toHaveLength(1);
  });

  withTools("never writes a number out of a page's range, saved or flattened", async () => {
    const [rect, , line, , ink] = everyMarkup() as [Annot, Annot, Annot, Annot, Annot];
    const huge = [
      { ...rect, id: 'a-wide', w: 1e308, x: 1e308 },
      { ...line, id: 'a-far', x2: 1e308, strokeWidth: 1e308 },
      { ...ink, id: 'a-ink', points: [1e308, 1, 1e308, 2] },
      { ...everyMarkup()[8]!, id: 'a-font', fontSize: 1e308 },
    ] as Annot[];
    const saved = await embedAnnots(await makePdf(), [...huge, rect]);
    const flat = await flattenAnnots(await makePdf(), [...huge, rect]);
    for (const bytes of [saved, flat]) {
      qpdfCheck(bytes);
      const text = runOnPdf(bytes, 'qpdf', (file) => [
        '--qdf',
        '--object-streams=disable',
        file,
        '-',
      ]).toString('latin1');
      // Number tokens stand between blanks; hexadecimal strings do not.
      expect(text).not.toMatch(/(^|\s)(NaN|-?Infinity|-?\d{20,}(\.\d*)?)(?=\s|$)/m);
    }
    expect(stamps(saved).map((o) => o['/NM'])).toEqual([`u:${NATIVE_NM_PREFIX}${rect.id}`]);
  });

  withTools('a save without markups leaves nothing of earlier ones in the file', async () => {
    const once = await embedAnnots(await makePdf(), everyMarkup());
    const empty = await embedAnnots(once, []);
    qpdfCheck(empty);
    expect(qpdfAttachments(empty)).not.toContain(SIDECAR_NAME);
    expect(stamps(empty)).toHaveLength(0);
    // No unreferenced leftovers: the old image, sidecar stream and appearances are gone.
    const objects = qpdfObjects(empty);
    expect(objects.some((o) => o['/Subtype'] === '/Image' || o['/Type'] === '/EmbeddedFile')).toBe(
      false,
    );
    expect(objects.filter((o) => o['/Subtype'] === '/Form')).toHaveLength(0);
  });

  withTools('keeps a sidecar it cannot read, with its copies, when asked to', async () => {
    const doc = await PDFDocument.load(
      await embedAnnots(await makePdf(), everyMarkup().slice(0, 2)),
    );
    const saved = await embedAnnots(await doc.save(), everyMarkup().slice(2, 3), {
      keepOldSidecar: true,
    });
    expect(qpdfAttachments(saved).match(/ -> /g)).toHaveLength(1);
    const content = JSON.parse(qpdfAttachment(saved, SIDECAR_NAME)) as { annots: unknown[] };
    expect(content.annots).toHaveLength(2);
    expect(stamps(saved)).toHaveLength(3);
  });

  withTools('puts copies on a rotated page where the program shows the markup', async () => {
    const rect = { ...everyMarkup()[0]!, x: 10, y: 10, w: 50, h: 50 } as Annot;
    const saved = await embedAnnots(await makePdf({ rotateFirst: 90 }), [rect]);
    // Displayed 792 wide: the box is near the displayed top-left corner.
    const render = renderGrey(saved);
    expect(render.width).toBe(792);
    expect(darkest(render, 20, 20, 30, 30)).toBeLessThan(200);
    expect(darkest(render, 700, 500, 80, 80)).toBe(255);
  });
});

describe('built form fields across saves', () => {
  it('a renamed field leaves no field under its old name, and removing it leaves none', async () => {
    const field = textField();
    const first = await embedAnnots(await makePdf(), [field]);
    const renamed = await embedAnnots(first, [{ ...field, label: 'Client' }]);
    const names = async (bytes: Uint8Array) =>
      (await PDFDocument.load(bytes))
        .getForm()
        .getFields()
        .map((f) => f.getName());
    expect(await names(renamed)).toEqual(['client']);
    expect(await names(await embedAnnots(renamed, []))).toEqual([]);
  });
});

describe('flattenAnnots', () => {
  withTools(
    'draws the markups into the pages, with no sidecar or copies, fields kept fillable',
    async () => {
      const withCopies = await embedAnnots(await makePdf(), everyMarkup());
      const flat = await flattenAnnots(withCopies, everyMarkup());
      qpdfCheck(flat);
      expect(qpdfAttachments(flat)).not.toContain(SIDECAR_NAME);
      expect(stamps(flat)).toHaveLength(0);
      expect(qpdfJson(flat).acroform?.fields.map((f) => f.fullname)).toEqual(['customer']);
      expect(darkest(renderGrey(flat), 30, 30, 40, 20)).toBeLessThan(200);
      expect(await sidecarOf(flat)).toBeNull();
    },
  );
});
