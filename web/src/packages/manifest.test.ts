import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import {
  buildPackageManifest,
  manifestFromKeywords,
  readPackageManifest,
  writePackageManifest,
  type JobPackageManifest,
  type PackageBuilderState,
} from './manifest';

const state: PackageBuilderState = {
  meta: {
    packageType: 'closeout',
    jobName: 'Przebudowa ulicy Żółkiewskiego, Łódź',
    jobAddress: '12 Main St',
    customer: 'ACME',
    claimNumber: '',
    preparedBy: 'R. Vale',
  },
  options: {
    includeCover: true,
    includeToc: true,
    includeDividers: false,
    photoLayout: 'two-up',
    photoPageOrientation: 'portrait',
  },
  documents: [{ path: '/jobs/estimate.pdf', label: 'Estimate', pageCount: 3 }],
  photos: [
    {
      id: 'p1',
      path: '/jobs/before.jpg',
      label: 'Roof',
      caption: 'North side',
      pairId: 'p2',
      pairRole: 'before',
      thumb: 'data:',
    },
    { id: 'p2', path: '/jobs/after.jpg', standalone: true },
  ],
};

const manifest = buildPackageManifest(state);

async function pdfWithKeywords(keywords?: string): Promise<PDFDocument> {
  const doc = await PDFDocument.create();
  doc.addPage([100, 100]);
  if (keywords !== undefined) doc.setKeywords([keywords]);
  return doc;
}

async function roundTrip(doc: PDFDocument): Promise<Uint8Array> {
  return doc.save();
}

const keyword = (value: unknown) =>
  'KorvenastJobPackage:' +
  btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))));

describe('buildPackageManifest', () => {
  it('keeps only what the manifest holds, leaving absent photo keys out', () => {
    expect(manifest.pdfs).toEqual([{ path: '/jobs/estimate.pdf', label: 'Estimate' }]);
    expect(manifest.photos).toEqual([
      {
        sourceId: 'p1',
        path: '/jobs/before.jpg',
        label: 'Roof',
        caption: 'North side',
        pairId: 'p2',
        pairRole: 'before',
      },
      { sourceId: 'p2', path: '/jobs/after.jpg', standalone: true },
    ]);
    expect(Object.keys(manifest)).toEqual(['version', 'meta', 'pdfs', 'photos', 'options']);
  });
});

describe('writing and reading a manifest', () => {
  it('keeps other keywords, joined by single spaces, with the manifest last', async () => {
    const doc = await pdfWithKeywords('site, roof;2024');
    writePackageManifest(doc, manifest);
    const saved = await PDFDocument.load(await roundTrip(doc));
    const words = saved.getKeywords()!.split(' ');
    expect(words.slice(0, 3)).toEqual(['site', 'roof', '2024']);
    expect(words).toHaveLength(4);
    expect(words[3]).toBe(keyword(manifest));
    expect(saved.getSubject()).toBe('Korvenast Job Package');
  });

  it('replaces an older manifest and reads non-Latin text back unchanged', async () => {
    const doc = await pdfWithKeywords();
    writePackageManifest(doc, { ...manifest, pdfs: [] });
    writePackageManifest(doc, manifest);
    const bytes = await roundTrip(doc);
    expect(
      (await PDFDocument.load(bytes)).getKeywords()!.match(/KorvenastJobPackage:/g),
    ).toHaveLength(1);
    await expect(readPackageManifest(bytes)).resolves.toEqual(manifest);
  });

  it.each<[string, string | undefined]>([
    ['no Keywords entry', undefined],
    ['no manifest keyword', 'site roof'],
    ['version 2', keyword({ ...manifest, version: 2 })],
    ['version as the text "1"', keyword({ ...manifest, version: '1' })],
    ['text that is not base64', 'KorvenastJobPackage:%%%not-base64'],
    ['base64 that is not JSON', 'KorvenastJobPackage:' + btoa('{oops')],
  ])('reads %s as null', (_, keywords) => {
    expect(manifestFromKeywords(keywords)).toBeNull();
  });

  it('takes the first manifest keyword, whatever its neighbours', () => {
    const first: JobPackageManifest = { ...manifest, pdfs: [] };
    expect(manifestFromKeywords(`a;${keyword(first)}, ${keyword(manifest)}`)).toEqual(first);
  });

  it('reads a damaged file as null without failing', async () => {
    await expect(
      readPackageManifest(new TextEncoder().encode('%PDF-1.7 garbage')),
    ).resolves.toBeNull();
  });
});
