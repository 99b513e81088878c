import { PDFArray, PDFDict, PDFDocument, PDFHexString, PDFName, PDFString } from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it } from 'vitest';
import { loadPdf } from '../document/pdf';
import { extractPages } from '../document/pages/extract';
import { deletePages } from '../document/pages/pageOps';
import { embedAnnots } from '../document/save/embedAnnots';
import { removeSidecar, stripNativeAnnots } from '../document/save/sidecar';
import { parseSidecar, readSidecarContent, SIDECAR_NAME } from '../document/save/sidecarReading';
import type { Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { fakeDisk, openTab, resetStores } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { pageTexts } from '../testing/pdfReading';
import {
  carryMarkups,
  loadMergeSource,
  mergeParts,
  releaseMergeSources,
  type MergeSource,
} from './mergeDocuments';

const note = (id: string, page: number): Annot => ({
  id,
  page,
  type: 'text',
  color: '#e5484d',
  opacity: 1,
  x: 40,
  y: 40,
  w: 120,
  h: 20,
  fontSize: 12,
  text: `note ${id}`,
});

const letter = (n: number): [number, number][] => Array.from({ length: n }, () => [612, 792]);

async function source(text: string, pages: number): Promise<MergeSource> {
  const path = `/jobs/${text}.pdf`;
  fakeDisk({ [path]: await makePdf({ text, pages: letter(pages) }) });
  return loadMergeSource(path);
}

/** Each page's text and the sidecar's markups of a merged document. */
async function readMerged(bytes: Uint8Array) {
  const pdf = await loadPdf(bytes.slice());
  try {
    const texts = await pageTexts(pdf);
    const sidecar = await readSidecarContent(pdf);
    return { texts, markups: sidecar ? (parseSidecar(sidecar)?.annots ?? null) : null };
  } finally {
    await pdf.loadingTask.destroy();
  }
}

describe('carryMarkups', () => {
  it('puts each markup on the first copy of its page, after the offset, with a new id', () => {
    const carried = carryMarkups([note('a-1', 2), note('a-2', 3), note('a-3', 1)], [2, 2, 1], 5);
    expect(carried.map((m) => [m.page, (m as { text: string }).text])).toEqual([
      [6, 'note a-1'],
      [8, 'note a-3'],
    ]);
    expect(carried.every((m) => m.id.startsWith('a-') && !['a-1', 'a-3'].includes(m.id))).toBe(
      true,
    );
  });
});

describe('mergeParts', () => {
  beforeEach(() => resetStores());

  it('takes the pages in the order chosen, source after source', async () => {
    const first = await source('First', 3);
    const second = await source('Second', 2);
    const all = await readMerged(
      await mergeParts([
        { source: first, pages: [1, 2, 3], markups: [] },
        { source: second, pages: [1, 2], markups: [] },
      ]),
    );
    expect(all.texts).toEqual(['First 1', 'First 2', 'First 3', 'Second 1', 'Second 2']);
    expect(all.markups).toBeNull();

    const picked = await readMerged(
      await mergeParts([
        { source: first, pages: [3], markups: [note('a-x', 3)] },
        { source: second, pages: [2, 1], markups: [note('a-y', 1)] },
      ]),
    );
    expect(picked.texts).toEqual(['First 3', 'Second 2', 'Second 1']);
    expect(picked.markups?.map((m) => m.page)).toEqual([1, 3]);
  });
});

describe('loadMergeSource', () => {
  beforeEach(() => resetStores());

  it('carries the saved markups of a file that is not open', async () => {
    const saved = await embedAnnots(await makePdf({ text: 'Saved', pages: letter(2) }), [
      note('a-s', 2),
    ]);
    fakeDisk({ '/jobs/saved.pdf': saved });
    const loaded = await loadMergeSource('/jobs/saved.pdf');
    expect(loaded.pageCount).toBe(2);
    expect(loaded.savedMarkups.map((m) => [m.id, m.page])).toEqual([['a-s', 2]]);

    const merged = await readMerged(
      await mergeParts([{ source: loaded, pages: [2], markups: loaded.savedMarkups }]),
    );
    expect(merged.markups?.map((m) => [m.page, (m as { text: string }).text])).toEqual([
      [1, 'note a-s'],
    ]);
  });

  it('takes an open tab as it is being edited, not the file on disk', async () => {
    fakeDisk({ '/jobs/open.pdf': await makePdf({ text: 'Open', pages: letter(3) }) });
    const tabId = await openTab('/jobs/open.pdf');
    await deletePages(tabId, [1]);
    useAnnotStore.getState().addAnnot(tabId, note('a-t', 2));
    const loaded = await loadMergeSource('/jobs/open.pdf');
    expect(loaded.pageCount).toBe(2);
    const page = await readMerged(await mergeParts([{ source: loaded, pages: [2], markups: [] }]));
    expect(page.texts).toEqual(['Open 3']);
  });

  it('keeps the markups of a file whose sidecar it cannot read when the result gets a sidecar', async () => {
    const lib = await PDFDocument.load(
      await embedAnnots(await makePdf({ text: 'Later', pages: letter(1) }), [note('a-l', 1)]),
    );
    removeSidecar(lib);
    await lib.attach(new TextEncoder().encode('{"version":2,"annots":[]}'), SIDECAR_NAME, {
      mimeType: 'application/json',
    });
    fakeDisk({ '/jobs/later.pdf': await lib.save() });
    const later = await loadMergeSource('/jobs/later.pdf');
    expect(later.sidecarUnreadable).toBe(true);

    const merged = await mergeParts([
      { source: later, pages: [1], markups: later.savedMarkups },
      { source: await source('Other', 1), pages: [1], markups: [note('a-o', 1)] },
    ]);
    // What opening the result does before it restores the sidecar's markups.
    const opened = await PDFDocument.load(merged);
    stripNativeAnnots(opened);
    const annots = opened.getPage(0).node.lookup(PDFName.of('Annots'), PDFArray);
    const names = annots
      .asArray()
      .map((ref) => opened.context.lookup(ref, PDFDict).get(PDFName.of('NM')))
      .map((nm) => (nm instanceof PDFString ? nm.decodeText() : null));
    expect(names).toEqual(['kept-a-l']);
    expect((await readMerged(merged)).markups?.map((m) => m.page)).toEqual([2]);
  });

  it('keeps the copies of records a sidecar keeps unread as plain annotations, merged or extracted', async () => {
    const shown = note('a-s', 1);
    const unread = note('a-k', 1);
    const both = await embedAnnots(await makePdf({ text: 'Kept', pages: letter(1) }), [
      shown,
      unread,
    ]);
    const kept = { texts: [JSON.stringify({ ...unread, type: 'hexagon' })], ids: [unread.id] };
    const file = await embedAnnots(both, [shown], { kept });
    fakeDisk({ '/jobs/kept.pdf': file });
    const received = await loadMergeSource('/jobs/kept.pdf');
    const merged = await mergeParts([
      { source: received, pages: [1], markups: received.savedMarkups },
    ]);
    const extracted = await extractPages(file, [1], [shown]);
    for (const bytes of [merged, extracted]) {
      // What opening the result does before it restores the sidecar's markups.
      const opened = await PDFDocument.load(bytes);
      stripNativeAnnots(opened);
      const annots = opened.getPage(0).node.lookup(PDFName.of('Annots'), PDFArray);
      const names = annots
        .asArray()
        .map((ref) => opened.context.lookup(ref, PDFDict).get(PDFName.of('NM')))
        .map((nm) =>
          nm instanceof PDFHexString || nm instanceof PDFString ? nm.decodeText() : null,
        );
      expect(names).toEqual(['kept-a-k']);
      expect((await readMerged(bytes)).markups).toHaveLength(1);
    }
  });

  it('fails for a file that is not a PDF, and for a source let go', async () => {
    fakeDisk({ '/jobs/bad.pdf': new TextEncoder().encode('not a pdf') });
    await expect(loadMergeSource('/jobs/bad.pdf')).rejects.toThrow();
    const released = await source('Gone', 1);
    releaseMergeSources([released]);
    await expect(mergeParts([{ source: released, pages: [1], markups: [] }])).rejects.toThrow(
      'A file to merge is no longer loaded',
    );
  });
});
