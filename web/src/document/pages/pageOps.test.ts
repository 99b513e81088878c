import { PDFDocument, PDFName } from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { pagePictureKey, useDocStore } from '../../stores/docStore';
import { everyMarkup } from '../../testing/markupFixtures';
import { fakeDisk, openTab, resetStores } from '../../testing/openedTab';
import { makeInheritedResourcesPdf, makePdf } from '../../testing/pdfFixtures';
import {
  pdftotext,
  qpdfCheck,
  qpdfObjects,
  TOOLS_MISSING_MESSAGE,
  TOOLS_PRESENT,
} from '../../testing/pdfTools';
import { getDocEntry, getPdf, replaceOriginalBytes, unregisterDoc } from '../registry';
import { buildSaveBytes } from '../save/saving';
import { redo, undo } from '../history';
import { useHistoryStore } from '../../stores/history';
import { runWriter } from '../writer/client';
import { holdsAny } from '../writer/holder';
import * as ops from './pageOps';

if (!TOOLS_PRESENT) console.warn(TOOLS_MISSING_MESSAGE);
const withTools = it.skipIf(!TOOLS_PRESENT);
const PATH = '/jobs/plan.pdf';

const view = (tabId: string) => useDocStore.getState().docs[tabId]!;
/** The page steps waiting to be undone and redone. */
const steps = (tabId: string) => {
  const history = useHistoryStore.getState().tabs[tabId];
  return { undo: history?.past.length ?? 0, redo: history?.future.length ?? 0 };
};
const tab = (tabId: string) => useAppStore.getState().tabs.find((t) => t.id === tabId)!;
const annotPages = (tabId: string) =>
  (useAnnotStore.getState().annots[tabId] ?? []).map((a) => [a.id, a.page]);

/** Each page's width, height and rotation as pdf.js reads the tab's current document. */
async function pages(tabId: string) {
  const pdf = getPdf(tabId)!;
  const out: [number, number, number][] = [];
  for (let i = 1; i <= pdf.numPages; i++) {
    const page = await pdf.getPage(i);
    const { width, height } = page.getViewport({ scale: 1 });
    out.push([Math.round(width), Math.round(height), page.rotate]);
  }
  return out;
}

async function open(bytes: Uint8Array, annots: Annot[] = []) {
  fakeDisk({ [PATH]: bytes });
  const tabId = await openTab(PATH);
  if (annots.length > 0) useAnnotStore.getState().setAll(tabId, annots);
  return tabId;
}

const marker = (id: string, page: number): Annot => ({ ...everyMarkup()[0]!, id, page });

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('page edits', () => {
  it('rotates, keeps undo steps, and comes back clean at the saved graph', async () => {
    const tabId = await open(await makePdf({ pages: [[612, 792]] }));
    await ops.rotatePages(tabId, [1], -90);
    expect(await pages(tabId)).toEqual([[792, 612, 270]]);
    expect(view(tabId)).toMatchObject({ version: 1, pageSizes: [{ width: 792, height: 612 }] });
    expect(steps(tabId).undo).toBe(1);
    expect(tab(tabId).dirty).toBe(true);
    for (let i = 0; i < 3; i++) await ops.rotatePages(tabId, [1], -90);
    expect(await pages(tabId)).toEqual([[612, 792, 0]]);
    expect(steps(tabId).undo).toBe(4);
    expect(tab(tabId).dirty).toBe(false);

    await undo(tabId);
    expect(await pages(tabId)).toEqual([[792, 612, 90]]);
    await redo(tabId);
    expect(await pages(tabId)).toEqual([[612, 792, 0]]);
    expect(steps(tabId)).toEqual({ undo: 4, redo: 0 });
  });

  it('changes the picture key of only the pages an edit changed, and gives it back on undo', async () => {
    const tabId = await open(
      await makePdf({
        pages: [
          [612, 792],
          [612, 792],
          [612, 792],
        ],
      }),
    );
    const keys = () => [1, 2, 3].map((n) => pagePictureKey(view(tabId), n));
    const opened = keys();
    await ops.rotatePages(tabId, [2], 90);
    const rotated = keys();
    expect([rotated[0], rotated[2]]).toEqual([opened[0], opened[2]]);
    expect(rotated[1]).not.toBe(opened[1]);
    // Moved pages are other pictures at their new places; the rotated one keeps its key.
    await ops.reorderPages(tabId, [2, 1, 3]);
    expect(keys()).toEqual([rotated[1], opened[0], opened[2]]);
    await undo(tabId);
    await undo(tabId);
    expect(keys()).toEqual(opened);
  });

  it('keeps the page labels through edits that keep the page count, and reads them again after a delete', async () => {
    const doc = await PDFDocument.create();
    for (let i = 0; i < 3; i++) doc.addPage([612, 792]);
    doc.catalog.set(
      PDFName.of('PageLabels'),
      doc.context.obj({ Nums: [0, { S: 'r' }, 2, { S: 'D' }] }),
    );
    const tabId = await open(await doc.save());
    await vi.waitFor(() => expect(view(tabId).pageLabels).toEqual(['i', 'ii', '1']));
    await ops.rotatePages(tabId, [2], 90);
    await ops.reorderPages(tabId, [3, 1, 2]);
    expect(view(tabId).pageLabels).toEqual(['i', 'ii', '1']);
    await ops.deletePages(tabId, [1]);
    expect(view(tabId).pageLabels).toEqual(['i', 'ii']);
  });

  it('adds no step for an edit that changes nothing', async () => {
    const tabId = await open(
      await makePdf({
        pages: [
          [612, 792],
          [612, 792],
        ],
      }),
    );
    await ops.reorderPages(tabId, [1, 2]);
    await ops.cropPages(tabId, [1], { x: 0, y: 0, w: 30, h: 500 });
    expect(view(tabId).version).toBe(0);
    expect(steps(tabId).undo).toBe(0);
  });

  it('reorders and deletes pages with their markups, and undo brings the page back with them', async () => {
    const sizes: [number, number][] = [
      [600, 800],
      [601, 800],
      [602, 800],
    ];
    const tabId = await open(await makePdf({ pages: sizes }), [
      marker('a-1', 1),
      marker('a-2', 2),
      marker('a-3', 3),
    ]);
    await ops.reorderPages(tabId, [3, 1, 2]);
    expect((await pages(tabId)).map(([w]) => w)).toEqual([602, 600, 601]);
    expect(annotPages(tabId)).toEqual([
      ['a-1', 2],
      ['a-2', 3],
      ['a-3', 1],
    ]);

    await ops.deletePages(tabId, [3, 3]);
    expect((await pages(tabId)).map(([w]) => w)).toEqual([602, 600]);
    expect(annotPages(tabId)).toEqual([
      ['a-1', 2],
      ['a-3', 1],
    ]);
    await undo(tabId);
    expect((await pages(tabId)).map(([w]) => w)).toEqual([602, 600, 601]);
    expect(annotPages(tabId)).toEqual([
      ['a-1', 2],
      ['a-2', 3],
      ['a-3', 1],
    ]);
  });

  it('refuses to delete every page', async () => {
    const tabId = await open(
      await makePdf({
        pages: [
          [612, 792],
          [612, 792],
        ],
      }),
    );
    await ops.deletePages(tabId, [1, 2]);
    expect(useAppStore.getState().toast).toBe(ops.KEEP_ONE_PAGE_TOAST);
    expect(view(tabId).pageCount).toBe(2);
    expect(steps(tabId).undo).toBe(0);
  });

  it('inserts a blank page sized like its reference page; a blank page cannot be cropped', async () => {
    const tabId = await open(
      await makePdf({
        pages: [
          [400, 500],
          [612, 792],
        ],
      }),
    );
    await ops.insertBlankAfter(tabId, 0);
    expect(await pages(tabId)).toEqual([
      [400, 500, 0],
      [400, 500, 0],
      [612, 792, 0],
    ]);
    await ops.cropPages(tabId, [1], { x: 0, y: 0, w: 100, h: 100 });
    expect(steps(tabId).undo).toBe(1);
  });

  it.each([
    [0, { x: 0, y: 0, w: 306, h: 396 }, [0, 396, 306, 396]],
    // Rotated 90: the displayed top-left quarter of a 792 × 612 view.
    [90, { x: 0, y: 0, w: 396, h: 306 }, [0, 0, 306, 396]],
    // Reaching beyond the page: clamped.
    [0, { x: 500, y: 700, w: 500, h: 500 }, [500, 0, 112, 92]],
  ])('crops a page rotated %i to the displayed rectangle', async (rotation, rect, expected) => {
    const tabId = await open(await makePdf({ rotateFirst: rotation }));
    await ops.cropPages(tabId, [1], rect);
    const crop = getDocEntry(tabId)!.working!.graph[0]!.crop!;
    expect([crop.x, crop.y, crop.width, crop.height]).toEqual(expected);
  });

  it('crops a second time within the first crop, and uncrops', async () => {
    const tabId = await open(await makePdf());
    await ops.cropPages(tabId, [1], { x: 100, y: 100, w: 300, h: 300 });
    await ops.cropPages(tabId, [1], { x: 0, y: 0, w: 100, h: 100 });
    const graph = () => getDocEntry(tabId)!.working!.graph[0]!;
    expect(graph().crop).toEqual({ x: 100, y: 592, width: 100, height: 100 });
    await ops.uncropPages(tabId, [1]);
    expect(graph().crop).toBeUndefined();
    expect(await pages(tabId)).toEqual([[612, 792, 0]]);
  });

  it('carries out edits and undos asked for while one runs, in order', async () => {
    const tabId = await open(await makePdf());
    const asked = [
      ops.rotatePages(tabId, [1], 90),
      ops.rotatePages(tabId, [1], 90),
      undo(tabId),
      ops.rotatePages(tabId, [1], -90),
      undo(tabId),
      undo(tabId),
    ];
    expect(view(tabId).busy).toBe(true);
    await Promise.all(asked);
    expect(await pages(tabId)).toEqual([[612, 792, 0]]);
    expect(steps(tabId)).toEqual({ undo: 0, redo: 2 });
    expect(view(tabId).busy).toBe(false);
  });

  withTools(
    'keeps resources inherited from an intermediate page-tree node through every edit',
    async () => {
      const tabId = await open(await makeInheritedResourcesPdf());
      await ops.rotatePages(tabId, [1], 90);
      await ops.reorderPages(tabId, [2, 1]);
      await ops.insertBlankAfter(tabId, 1);
      await ops.deletePages(tabId, [1]);
      const saved = (await buildSaveBytes(tabId))!;
      qpdfCheck(saved);
      expect(pdftotext(saved)).toContain('Inherited font text');
      // The old intermediate node is gone from the saved file.
      expect(qpdfObjects(saved).filter((o) => o['/Type'] === '/Pages')).toHaveLength(1);
    },
  );

  withTools('extracts pages in the given order with their markups renumbered', async () => {
    const tabId = await open(
      await makePdf({
        pages: [
          [600, 800],
          [601, 800],
          [602, 800],
        ],
      }),
      [marker('a-1', 1), marker('a-2', 2)],
    );
    const bytes = await ops.extractPagesBytes(tabId, [3, 1]);
    qpdfCheck(bytes);
    fakeDisk({ '/x.pdf': bytes });
    const extract = await openTab('/x.pdf');
    expect((await pages(extract)).map(([w]) => w)).toEqual([602, 600]);
    expect(annotPages(extract)).toEqual([['a-1', 2]]);
    expect(view(tabId).version).toBe(0);
  });
});

describe('the editable document made ahead of the first edit', () => {
  it('is the one the first edit takes, and the edit shows on it', async () => {
    const tabId = await open(
      await makePdf({
        pages: [
          [612, 792],
          [600, 800],
        ],
      }),
    );
    await ops.preparePageGraph(tabId);
    const prepared = getDocEntry(tabId)!.prepared;
    expect(prepared).not.toBeNull();
    // Made ahead, it is not an edit: the tab holds no working state until one is asked for.
    expect(getDocEntry(tabId)!.working).toBeNull();
    await ops.rotatePages(tabId, [2], 90);
    expect(getDocEntry(tabId)).toMatchObject({ working: prepared, prepared: null });
    expect(await pages(tabId)).toEqual([
      [612, 792, 0],
      [800, 600, 90],
    ]);
  });

  it.each([
    ['once it is ready', true],
    ['while it is made', false],
  ])('is not used when the bytes it was made from are replaced %s', async (_, waitForIt) => {
    const replacement = await makePdf({
      pages: [
        [500, 700],
        [510, 700],
      ],
    });
    const tabId = await open(await makePdf({ pages: [[612, 792]] }));
    // The one opening made goes with these; this one is made from them.
    replaceOriginalBytes(tabId, await makePdf({ pages: [[600, 800]] }));
    const preparing = ops.preparePageGraph(tabId);
    if (waitForIt) await preparing;
    replaceOriginalBytes(tabId, replacement);
    expect(getDocEntry(tabId)!.prepared).toBeNull();
    await ops.rotatePages(tabId, [1], 90);
    await preparing;
    expect(await pages(tabId)).toEqual([
      [700, 500, 90],
      [510, 700, 0],
    ]);
    expect(getDocEntry(tabId)!.prepared).toBeNull();
  });

  it.each([
    ['once it is ready', true],
    ['while it is made', false],
  ])(
    'is let go in the worker when dropped %s, and the first edit parses anew',
    async (_, ready) => {
      const tabId = await open(await makePdf({ pages: [[612, 792]] }));
      const preparing = ops.preparePageGraph(tabId);
      if (ready) await preparing;
      if (ready) expect(holdsAny()).toBe(true);
      await ops.dropPreparedPageGraph(tabId);
      // Settled only once the worker keeps nothing, also for a parse that arrived after the drop.
      expect(holdsAny()).toBe(false);
      await preparing;
      expect(getDocEntry(tabId)!.prepared).toBeNull();
      expect(holdsAny()).toBe(false);
      await ops.rotatePages(tabId, [1], 90);
      expect(await pages(tabId)).toEqual([[792, 612, 90]]);
    },
  );

  it('is let go in the worker when the tab closes', async () => {
    const tabId = await open(await makePdf());
    await ops.preparePageGraph(tabId);
    const { handle } = getDocEntry(tabId)!.prepared!;
    unregisterDoc(tabId);
    await expect(runWriter('rebuildPageGraph', { handle, graph: [], blanks: [] })).rejects.toThrow(
      ops.NOT_OPEN,
    );
  });
});
