import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PDFDocumentProxy } from '../document/pdf';
import { useAiStore } from '../stores/aiStore';
import { useDocStore } from '../stores/docStore';
import {
  buildDocumentContent,
  SCANNED_TEXT,
  snapshotScale,
  TOO_LARGE_AS_SNAPSHOTS,
  TOO_LARGE_AS_TEXT,
  VISUAL_PDF_MAX_BYTES,
  type PageSnapshotter,
} from './documentContext';

const tab = { bytes: new Uint8Array(10), texts: [] as string[] };

// The encoding itself is the base64 module's; here it only has to show which bytes went.
vi.mock('../encoding/base64', () => ({
  toBase64: (bytes: Uint8Array) => `b64 of ${bytes.length}`,
}));
vi.mock('../document/registry', () => ({
  currentBytes: () => tab.bytes,
  getPdf: () => ({}) as PDFDocumentProxy,
  getPageText: (_tabId: string, page: number) => Promise.resolve(tab.texts[page - 1] ?? ''),
}));

function openDoc(pageCount: number) {
  useDocStore.getState().initDoc('t', {
    pageCount,
    pageSizes: Array.from({ length: pageCount }, () => ({ width: 612, height: 792 })),
    fileSize: tab.bytes.length,
  });
}

const fakeSnapshots = (sizes: number[]) => {
  const rendered: number[] = [];
  const snapshot: PageSnapshotter = (_pdf, page) => {
    rendered.push(page);
    return Promise.resolve('j'.repeat(sizes[page - 1] ?? 1));
  };
  return { snapshot, rendered };
};

beforeEach(() => {
  useDocStore.setState(useDocStore.getInitialState(), true);
  useAiStore.setState(useAiStore.getInitialState(), true);
  tab.bytes = new Uint8Array(10);
  tab.texts = [];
});

describe('visual mode', () => {
  it('refuses a document of more than 100 pages before rendering any', async () => {
    openDoc(101);
    const { snapshot, rendered } = fakeSnapshots([]);
    await expect(buildDocumentContent('t', 'q', snapshot)).rejects.toThrow(
      'Visual mode is limited to 100 pages (this document has 101). Switch to text mode in AI settings.',
    );
    expect(rendered).toEqual([]);
  });

  it('sends the PDF up to 23 MiB, with the cache mark, and the words last', async () => {
    tab.bytes = new Uint8Array(VISUAL_PDF_MAX_BYTES);
    openDoc(2);
    const content = await buildDocumentContent('t', 'What is due?');
    expect(content).toHaveLength(2);
    expect(content[0]).toEqual({
      type: 'document',
      source: {
        type: 'base64',
        media_type: 'application/pdf',
        data: `b64 of ${VISUAL_PDF_MAX_BYTES}`,
      },
      cache_control: { type: 'ephemeral' },
    });
    expect(content[1]).toEqual({ type: 'text', text: 'What is due?' });
  });

  it('sends a page snapshot each for a larger file, the mark on the last image', async () => {
    tab.bytes = new Uint8Array(VISUAL_PDF_MAX_BYTES + 1);
    openDoc(2);
    const { snapshot } = fakeSnapshots([3, 4]);
    const content = await buildDocumentContent('t', 'q', snapshot);
    expect(content).toEqual([
      { type: 'text', text: 'Page 1:' },
      { type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: 'jjj' } },
      { type: 'text', text: 'Page 2:' },
      {
        type: 'image',
        source: { type: 'base64', media_type: 'image/jpeg', data: 'jjjj' },
        cache_control: { type: 'ephemeral' },
      },
      { type: 'text', text: 'q' },
    ]);
  });

  it('stops at the page whose snapshot crosses 24 MiB of base64', async () => {
    tab.bytes = new Uint8Array(VISUAL_PDF_MAX_BYTES + 1);
    openDoc(8);
    const { snapshot, rendered } = fakeSnapshots([
      12 * 1024 * 1024,
      12 * 1024 * 1024,
      1,
      1,
      1,
      1,
      1,
      1,
    ]);
    await expect(buildDocumentContent('t', 'q', snapshot)).rejects.toThrow(TOO_LARGE_AS_SNAPSHOTS);
    // Page 3 crosses the limit; the two pages drawn ahead of it are the only others started.
    expect(rendered).toEqual([1, 2, 3, 4, 5]);
  });

  it.each([
    [612, 792, 1051, 1360],
    [792, 612, 1360, 1051],
    [200, 100, 400, 200],
    [2592, 1728, 1360, 907],
  ])('a page of %i × %i points is snapshot at %i × %i pixels', (w, h, pw, ph) => {
    const scale = snapshotScale(w, h);
    expect([Math.ceil(w * scale), Math.ceil(h * scale)]).toEqual([pw, ph]);
  });
});

describe('text mode', () => {
  beforeEach(() => useAiStore.getState().setSettings({ visualMode: false }));

  it('sends the marked page texts in one cached block before the words', async () => {
    tab.texts = ['Roof estimate', 'Total $4,200 due'];
    openDoc(2);
    expect(await buildDocumentContent('t', 'q')).toEqual([
      {
        type: 'text',
        text: '<document>\n[Page 1]\nRoof estimate\n\n[Page 2]\nTotal $4,200 due\n</document>',
        cache_control: { type: 'ephemeral' },
      },
      { type: 'text', text: 'q' },
    ]);
  });

  it('accepts 600,000 characters of marked text and refuses one more', async () => {
    const marker = '[Page 1]\n';
    tab.texts = ['a'.repeat(600_000 - marker.length)];
    openDoc(1);
    await expect(buildDocumentContent('t', 'q')).resolves.toHaveLength(2);
    tab.texts = ['a'.repeat(600_001 - marker.length)];
    useDocStore.getState().initDoc('t', { pageCount: 1, pageSizes: [], fileSize: 1 });
    await expect(buildDocumentContent('t', 'q')).rejects.toThrow(TOO_LARGE_AS_TEXT);
  });

  it.each([
    ['three pages of 19 characters in all', ['123456', '1234567', '123456']],
    ['thirty empty pages', new Array<string>(30).fill(' ')],
  ])('refuses %s as scanned: markers and page breaks do not count', async (_name, texts) => {
    tab.texts = texts;
    openDoc(texts.length);
    await expect(buildDocumentContent('t', 'q')).rejects.toThrow(SCANNED_TEXT);
  });
});
