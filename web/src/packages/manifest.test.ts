import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import {
  buildPackageManifest,
  readManifestKeyword,
  readPdfManifest,
  type JobPackageManifest,
  type ManifestReading,
  type PackageBuilderState,
} from './manifest';
import { loadPdf } from '../document/pdf';
import { writePackageManifest } from './manifestPdf';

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

/** The manifest as a tab reads it, from the document the renderer opened (which takes the bytes given). */
async function readBack(bytes: Uint8Array): Promise<ManifestReading> {
  return readPdfManifest(await loadPdf(bytes.slice()));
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
    await expect(readBack(bytes)).resolves.toEqual({ kind: 'manifest', manifest });
  });

  it('reads a manifest of over a megabyte back whole, before and after a rewrite', async () => {
    const photos = Array.from({ length: 4000 }, (_, i) => ({
      sourceId: `p${i}`,
      path: `/jobs/photos/IMG_${i}.jpg`,
      caption: `Żółty dach, strona ${i} `.repeat(8),
    }));
    const large: JobPackageManifest = { ...manifest, photos };
    const doc = await pdfWithKeywords('site');
    writePackageManifest(doc, large);
    expect(JSON.stringify(large).length).toBeGreaterThan(1_000_000);
    const bytes = await roundTrip(doc);
    await expect(readBack(bytes)).resolves.toEqual({
      kind: 'manifest',
      manifest: large,
    });
    const again = await PDFDocument.load(bytes);
    writePackageManifest(again, manifest);
    await expect(readBack(await roundTrip(again))).resolves.toEqual({
      kind: 'manifest',
      manifest,
    });
  });

  it.each<[string, string | undefined, ReturnType<typeof readManifestKeyword>]>([
    ['no Keywords entry', undefined, { kind: 'none' }],
    ['no manifest keyword', 'site roof', { kind: 'none' }],
    [
      'version 2',
      keyword({ ...manifest, version: 2 }),
      { kind: 'unreadable', reason: 'it is not a version this program reads' },
    ],
    [
      'version as the text "1"',
      keyword({ ...manifest, version: '1' }),
      { kind: 'unreadable', reason: 'it is not a version this program reads' },
    ],
    [
      'text that is not base64',
      'KorvenastJobPackage:%%%not-base64',
      { kind: 'unreadable', reason: 'it is not base64 text' },
    ],
    [
      'base64 that is not JSON',
      'KorvenastJobPackage:' + btoa('{oops'),
      { kind: 'unreadable', reason: 'it is not JSON' },
    ],
  ])('reads %s as what it is', (_, keywords, reading) => {
    expect(readManifestKeyword(keywords)).toEqual(reading);
  });

  it('takes the first manifest keyword, whatever its neighbours', () => {
    const first: JobPackageManifest = { ...manifest, pdfs: [] };
    expect(readManifestKeyword(`a;${keyword(first)}, ${keyword(manifest)}`)).toEqual({
      kind: 'manifest',
      manifest: first,
    });
  });
});
