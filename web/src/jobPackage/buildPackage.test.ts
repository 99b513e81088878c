import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRef } from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { readManifestKeyword, type PackageOptions } from '../packages/manifest';
import { savedBytes } from '../document/save/embedAnnots';
import { fieldNameOf } from '../markup';
import { JPEG_3X5 } from '../images/fixtures';
import { RED_PNG, textField } from '../testing/markupFixtures';
import { makePdf } from '../testing/pdfFixtures';
import { pdftotext, runOnPdf, TOOLS_PRESENT } from '../testing/pdfTools';
import { readInstalledFont } from '../testing/installedFonts';
import { setWindowsFontLoader } from '../fonts/windowsFontLoader';
import { packagePageKeys, pageMoves } from './pageKeys';
import type { PackageItem } from './items';

const opened: { bytes: Uint8Array; name: string }[] = [];
vi.mock('../document/open', () => ({
  openOrReplacePdfBytes: (bytes: Uint8Array, name: string) => {
    opened.push({ bytes, name });
    return Promise.resolve('tab-package');
  },
}));

const png = Uint8Array.from(atob(RED_PNG.split(',')[1]!), (c) => c.charCodeAt(0));
let files: Record<string, Uint8Array> = {};
let ipc: ReturnType<typeof fakeIpc>;
const pdfOf = (pages: number) =>
  makePdf({ pages: Array.from({ length: pages }, (): [number, number] => [612, 792]) });

beforeEach(() => {
  opened.length = 0;
  files = {};
  ipc = fakeIpc((command, args) => {
    const file = files[(args as { path?: string }).path ?? ''];
    if (command === 'read_file_bytes') {
      return file ? { bytes: file } : { error: 'Failed to read: No such file or directory' };
    }
    if (command === 'get_file_size') {
      return file ? { json: file.length } : { error: 'Failed to stat: No such file or directory' };
    }
    if (command === 'import_photo') {
      // The host's upright, scaled copy.
      const jpegPath = `${(args as { path: string }).path}.scaled.jpg`;
      const previewPath = `${(args as { path: string }).path}.preview.jpg`;
      files[jpegPath] = JPEG_3X5;
      files[previewPath] = JPEG_3X5;
      return { json: { jpegPath, previewPath, width: 3, height: 5, takenAt: null, gps: null } };
    }
    if (command === 'load_app_data') {
      const { key } = args as { key: string };
      return { json: key === 'company-kit' ? JSON.stringify({ logoDataUrl: RED_PNG }) : 'null' };
    }
    if (command === 'list_templates')
      return { json: [{ ...TEMPLATE, path: '/shipped/daily.pdf' }] };
    return undefined;
  });
});

const TEMPLATE = { file: 'daily.pdf', name: 'Daily Report', category: 'Daily' };

const ALL_ON: PackageOptions = {
  includeCover: true,
  includeToc: true,
  includeDividers: true,
  photoLayout: 'two-up',
  photoPageOrientation: 'portrait',
};

const pdfItem = (path: string, label = ''): PackageItem => ({ id: path, kind: 'pdf', path, label });
const photoItem = (id: string, extra: Partial<PackageItem> = {}): PackageItem => ({
  id,
  kind: 'photo',
  path: `/job/${id}.png`,
  label: id,
  ...extra,
});

async function build(items: PackageItem[], options: PackageOptions = ALL_ON) {
  opened.length = 0;
  const { buildJobPackage } = await import('./buildPackage');
  await buildJobPackage({
    meta: {
      packageType: 'closeout',
      jobName: ' Maple: Roof/Deck ',
      jobAddress: '',
      customer: '',
      claimNumber: '',
      preparedBy: '',
    },
    items,
    options,
    replaceTabId: null,
  });
  return opened[0]!;
}

/** Each link's target as a 1-based page number, for each page that has links. */
function linkTargets(doc: PDFDocument): number[][] {
  const pages = doc.getPages();
  return pages
    .map((page) =>
      (page.node.lookupMaybe(PDFName.of('Annots'), PDFArray)?.asArray() ?? [])
        .map((ref) => doc.context.lookup(ref, PDFDict).lookupMaybe(PDFName.of('Dest'), PDFArray))
        .filter((dest) => dest !== undefined)
        .map((dest) => pages.findIndex((page) => page.ref === (dest.get(0) as PDFRef)) + 1),
    )
    .filter((targets) => targets.length > 0);
}

describe('buildJobPackage', () => {
  it('numbers the contents, links each row to its divider and carries its manifest', async () => {
    files['/job/a.pdf'] = await pdfOf(3);
    files['/job/b.pdf'] = await pdfOf(2);
    for (const id of ['p1', 'p2', 'p3']) files[`/job/${id}.png`] = png;
    const result = await build([
      pdfItem('/job/a.pdf', 'Invoice'),
      pdfItem('/job/b.pdf'),
      photoItem('p1', { caption: 'North eave' }),
      photoItem('p2'),
      photoItem('p3'),
    ]);
    expect(result.name).toBe('Maple Roof Deck - Closeout Packet.pdf');
    const doc = await PDFDocument.load(result.bytes);
    // Cover, contents, 3 sections behind dividers: 1 + 1 + (1 + 3) + (1 + 2) + (1 + 2).
    expect(doc.getPageCount()).toBe(12);
    expect(linkTargets(doc)).toEqual([[3, 7, 10]]);
    const reading = readManifestKeyword(doc.getKeywords());
    const manifest = reading.kind === 'manifest' ? reading.manifest : null;
    expect(manifest?.pdfs).toEqual([
      { path: '/job/a.pdf', label: 'Invoice' },
      { path: '/job/b.pdf', label: '' },
    ]);
    expect(manifest?.photos.map((photo) => photo.sourceId)).toEqual(['p1', 'p2', 'p3']);
    if (TOOLS_PRESENT) {
      const text = pdftotext(result.bytes);
      for (const words of [
        'p. 3',
        'p. 7',
        'p. 10',
        'SECTION 02',
        'b.pdf',
        'North eave',
        'Photos 3-3',
      ]) {
        expect(text).toContain(words);
      }
    }
  });

  it('writes captions and labels in any script', async () => {
    const anyScript = 'Δ1 Ø 12″ ≈ 3 m → Łódź';
    files['/job/a.pdf'] = await pdfOf(1);
    files['/job/p1.png'] = png;
    setWindowsFontLoader(readInstalledFont);
    const result = await build([
      pdfItem('/job/a.pdf', `Plan ${anyScript}`),
      photoItem('p1', { caption: anyScript }),
    ]).finally(() => setWindowsFontLoader(null));
    if (!TOOLS_PRESENT) return;
    const text = pdftotext(result.bytes);
    expect(text).toContain(`Plan ${anyScript}`);
    expect(text).toContain(anyScript);
    expect(text).not.toContain('?');
  });

  it('continues the contents on further pages, the links and page numbers following', async () => {
    for (let i = 0; i < 23; i++) files[`/job/d${i}.pdf`] = await pdfOf(1);
    const items = Array.from({ length: 23 }, (_, i) => pdfItem(`/job/d${i}.pdf`, `Doc ${i + 1}`));
    const doc = await PDFDocument.load((await build(items)).bytes);
    // Cover and two contents pages; then a divider and a page per document.
    expect(doc.getPageCount()).toBe(3 + 23 * 2);
    const targets = linkTargets(doc);
    expect(targets.map((page) => page.length)).toEqual([21, 2]);
    expect(targets.flat()).toEqual(Array.from({ length: 23 }, (_, i) => 4 + 2 * i));
  });

  it('puts only the photo pages in a package without cover, contents and dividers', async () => {
    for (const id of ['a', 'b', 'c']) files[`/job/${id}.png`] = png;
    const photos = [photoItem('a'), photoItem('b'), photoItem('c')];
    const options = { ...ALL_ON, includeCover: false, includeToc: false, includeDividers: false };
    const before = await build(photos, { ...options, photoLayout: 'before-after' });
    const doc = await PDFDocument.load(before.bytes);
    // A and B share a page without badges; C stands alone.
    expect(doc.getPageCount()).toBe(2);
    if (TOOLS_PRESENT) {
      const text = pdftotext(before.bytes);
      expect(text).toContain('Photos 1-2');
      expect(text).toContain('PHOTO');
      expect(text).not.toContain('BEFORE');
    }
  });

  it('leaves unavailable items out of the pages but keeps them marked in the manifest, and fails without anything to build', async () => {
    files['/job/a.png'] = png;
    const doc = await PDFDocument.load(
      (
        await build(
          [pdfItem('/gone.pdf'), photoItem('a')].map((item, i) =>
            i === 0 ? { ...item, unavailable: true } : item,
          ),
        )
      ).bytes,
    );
    expect(readManifestKeyword(doc.getKeywords())).toMatchObject({
      manifest: { pdfs: [{ path: '/gone.pdf', unavailable: true }] },
    });
    await expect(build([{ ...pdfItem('/gone.pdf'), unavailable: true }])).rejects.toThrow(
      'Add at least one PDF or photo',
    );
    await expect(build([pdfItem('/gone.pdf')])).rejects.toThrow('No such file or directory');
  });

  it('keeps each filled copy of one form with its own fields and values, through the package tab’s Save', async () => {
    const field = { ...textField(), page: 1 };
    const copy = async (value: string) =>
      savedBytes(await pdfOf(1), [field], { [fieldNameOf(field)]: value });
    files['/job/CO 1.pdf'] = await copy('Alder');
    files['/job/CO 2.pdf'] = await copy('Birch');
    const items = [pdfItem('/job/CO 1.pdf'), pdfItem('/job/CO 2.pdf')];
    // Save of the package tab, which holds no markups of its own.
    const saved = await savedBytes((await build(items)).bytes, [], {});
    const values = (bytes: Uint8Array) =>
      PDFDocument.load(bytes).then((doc) =>
        Object.fromEntries(
          doc
            .getForm()
            .getFields()
            .map((f) => [f.getName(), doc.getForm().getTextField(f.getName()).getText()]),
        ),
      );
    expect(await values(saved)).toEqual({ 'CO 1.customer': 'Alder', 'CO 2.customer': 'Birch' });
    // Rebuilt in the other order, each copy's fields keep their names.
    expect(await values((await build(items.reverse())).bytes)).toEqual({
      'CO 2.customer': 'Birch',
      'CO 1.customer': 'Alder',
    });
  });

  it.skipIf(!TOOLS_PRESENT)(
    'brands the built-in templates and leaves other documents as they are',
    async () => {
      files['/job/client.pdf'] = await pdfOf(1);
      files['/shipped/daily.pdf'] = await pdfOf(1);
      const options = { ...ALL_ON, includeCover: false };
      const imagesOf = async (items: PackageItem[]) =>
        runOnPdf((await build(items, options)).bytes, 'pdfimages', (file) => ['-list', file])
          .toString()
          .trim()
          .split('\n')
          .slice(2)
          .map((line) => Number(line.trim().split(/\s+/)[0]));
      expect(await imagesOf([pdfItem('/job/client.pdf')])).toEqual([]);
      // Contents, divider, then the template's page.
      expect(await imagesOf([pdfItem('/job/client.pdf'), pdfItem('/shipped/daily.pdf')])).toEqual([
        5,
      ]);
    },
  );

  it('names what each page shows, so a rebuild in another order tells where each page went', async () => {
    files['/job/a.pdf'] = await pdfOf(2);
    files['/job/b.pdf'] = await pdfOf(1);
    for (const id of ['p1', 'p2']) files[`/job/${id}.png`] = png;
    const photos = [photoItem('p1'), photoItem('p2')];
    const first = await packagePageKeys(
      (await build([pdfItem('/job/a.pdf'), pdfItem('/job/b.pdf'), ...photos])).bytes,
    );
    const second = await packagePageKeys(
      (await build([pdfItem('/job/b.pdf'), pdfItem('/job/a.pdf'), photos[0]!])).bytes,
    );
    // Cover, contents, [divider a, a1, a2], [divider b, b1], divider, photos 1-2
    // become cover, contents, [divider b, b1], [divider a, a1, a2], divider, photo 1.
    expect([...pageMoves(first, second)]).toEqual([
      [1, 1],
      [2, 2],
      [3, 5],
      [4, 6],
      [5, 7],
      [6, 3],
      [7, 4],
      [8, 8],
    ]);
  });
  it('scales each photo once for every build, and stops in the writer when asked', async () => {
    for (const id of ['s1', 's2']) files[`/job/${id}.png`] = png;
    files['/job/long.pdf'] = await pdfOf(60);
    const photos = [photoItem('s1'), photoItem('s2')];
    const imports = () => ipc.calls.filter((call) => call.command === 'import_photo').length;
    await build(photos);
    await build(photos);
    expect(imports()).toBe(2);
    // A photo that changed is scaled again.
    files['/job/s1.png'] = new Uint8Array([...png, 0]);
    await build(photos);
    expect(imports()).toBe(3);

    const { buildJobPackage, PackageBuildStopped } = await import('./buildPackage');
    const stop = new AbortController();
    const statuses: string[] = [];
    const building = buildJobPackage({
      meta: {
        packageType: 'daily',
        jobName: 'Stop',
        jobAddress: '',
        customer: '',
        claimNumber: '',
        preparedBy: '',
      },
      items: [pdfItem('/job/long.pdf'), ...photos],
      options: ALL_ON,
      replaceTabId: null,
      onProgress: (text) => {
        statuses.push(text);
        if (text.startsWith('Putting the pages together')) stop.abort();
      },
      signal: stop.signal,
    });
    await expect(building).rejects.toBeInstanceOf(PackageBuildStopped);
    expect(statuses.filter((text) => text.startsWith('Putting'))).toHaveLength(1);
  });
});
