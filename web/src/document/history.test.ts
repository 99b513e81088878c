import { beforeEach, describe, expect, it, vi } from 'vitest';
import { offsetAnnot, type Annot, type ShapeAnnot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { useHistoryStore } from '../stores/history';
import { everyMarkup } from '../testing/markupFixtures';
import { fakeDisk, openTab, resetStores } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { redo, transaction, undo } from './history';
import {
  cropPages,
  deletePages,
  insertBlankAfter,
  reorderPages,
  rotatePages,
} from './pages/pageOps';
import { getDocEntry, getPdf } from './registry';
import { saveDoc } from './save/saving';

const PATH = '/d/a.pdf';
const base = { color: '#e5484d', opacity: 1 };
const rotation = async (tabId: string) => (await getPdf(tabId)!.getPage(1)).rotate;
const markups = (tabId: string) => useAnnotStore.getState().annots[tabId]?.length ?? 0;
const dirty = (tabId: string) =>
  useAppStore.getState().tabs.find((tab) => tab.id === tabId)!.dirty ?? false;
const annots = () => useAnnotStore.getState();

async function openSample(): Promise<string> {
  fakeDisk({ [PATH]: await makePdf({ pages: [[612, 792]] }) });
  return openTab(PATH);
}

async function openSet(sheets: number): Promise<string> {
  fakeDisk({ [PATH]: await makePdf({ pages: Array.from({ length: sheets }, () => [612, 792]) }) });
  return openTab(PATH);
}

const getDocStore = (tabId: string) => useDocStore.getState().docs[tabId]!;

/** The sheet as opened (its id in the page graph) shown as page n. */
const sheetAt = (tabId: string, n: number) =>
  getDocEntry(tabId)?.working?.graph[n - 1]?.id ?? n - 1;

const sheetOfMarkups = (tabId: string) =>
  (annots().annots[tabId] ?? []).map((annot) => sheetAt(tabId, annot.page));

/** The pages in order and the markups, as one comparable record. */
const snapshot = (tabId: string) => ({
  pages: Array.from({ length: getDocStore(tabId).pageCount }, (_, i) => {
    const page = getDocEntry(tabId)?.working?.graph[i];
    return page
      ? { id: page.id, rotation: page.rotation, crop: page.crop }
      : { id: i, rotation: 0 };
  }),
  markups: annots().annots[tabId] ?? [],
});

const stepCount = (tabId: string) => 1 + (useHistoryStore.getState().tabs[tabId]?.past.length ?? 0);

/** A small seeded generator, so a failing mix can be run again. */
function seeded(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('undo and redo of a tab', () => {
  it.each<[string, (tabId: string) => Promise<unknown>]>([
    [
      'rotation, then markup',
      async (tabId) => {
        await rotatePages(tabId, [1], 90);
        annots().addAnnot(tabId, everyMarkup()[0]!);
      },
    ],
    [
      'markup, then rotation',
      async (tabId) => {
        annots().addAnnot(tabId, everyMarkup()[0]!);
        await rotatePages(tabId, [1], 90);
      },
    ],
  ])('take back the newest edit first (%s) and redo in the order made', async (order, edit) => {
    const tabId = await openSample();
    const state = async () => [markups(tabId), await rotation(tabId)];
    await edit(tabId);
    const middle = order.startsWith('rotation') ? [0, 90] : [1, 0];
    await undo(tabId);
    expect(await state()).toEqual(middle);
    await undo(tabId);
    expect(await state()).toEqual([0, 0]);
    await redo(tabId);
    expect(await state()).toEqual(middle);
    await redo(tabId);
    expect(await state()).toEqual([1, 90]);
  });

  it('undoes and redoes a page edit and the markup shift of one transaction as one step', async () => {
    const tabId = await openSample();
    const mark: Annot = { ...everyMarkup()[0]!, page: 1 };
    annots().setAll(tabId, [mark]);
    const moved = () => annots().annots[tabId]![0]!;
    const crop = () => getDocEntry(tabId)!.working!.graph[0]!.crop;

    await transaction(tabId, async (step) => {
      await cropPages(tabId, [1], { x: 100, y: 100, w: 300, h: 300 }, step);
      annots().checkpoint(tabId, step);
      annots().offsetAnnots(tabId, [1], -100, -100);
    });
    const shifted = moved();
    expect(crop()).toBeDefined();
    expect(shifted).not.toBe(mark);

    await undo(tabId);
    expect([crop(), moved()]).toEqual([undefined, mark]);
    expect(annots().canUndo(tabId)).toBe(false);
    await redo(tabId);
    expect([crop(), moved()]).toEqual([expect.anything(), shifted]);
  });

  it('brings a deleted, moved and cropped sheet back with its markups', async () => {
    const tabId = await openSet(5);
    const drawn: Annot = { ...everyMarkup()[0]!, page: 3 };
    annots().addAnnot(tabId, drawn);
    const start = snapshot(tabId);
    await deletePages(tabId, [2]);
    // Sheet 3 (now 2) below sheet 5 (now 4).
    await reorderPages(tabId, [1, 3, 4, 2]);
    await cropPages(tabId, [4], { x: 10, y: 10, w: 300, h: 300 });
    expect(sheetOfMarkups(tabId)).toEqual([2]);
    for (let i = 0; i < 3; i++) await undo(tabId);
    expect(snapshot(tabId)).toEqual(start);
    await undo(tabId);
    expect(markups(tabId)).toBe(0);
  });

  it('ends where it began after a seeded mix of page and markup edits, undone and redone', async () => {
    const tabId = await openSet(6);
    const random = seeded(38);
    // The test's own account: each markup's sheet, and the state after every step.
    const sheetOf = new Map<string, number>();
    const states = [snapshot(tabId)];
    const pick = (n: number) => 1 + Math.floor(random() * n);
    const count = () => getDocStore(tabId).pageCount;
    for (let step = 0; step < 30; step++) {
      const choice = Math.floor(random() * 7);
      const list = annots().annots[tabId] ?? [];
      if (choice === 0 || list.length === 0) {
        const page = pick(count());
        const annot: Annot = { ...everyMarkup()[pick(20) - 1]!, id: `a-${step}`, page };
        sheetOf.set(annot.id, sheetAt(tabId, page));
        annots().addAnnot(tabId, annot);
      } else if (choice === 1) {
        const annot = list[pick(list.length) - 1]!;
        annots().checkpoint(tabId);
        annots().replaceAnnot(tabId, offsetAnnot(annot, 7, 5));
      } else if (choice === 2 && count() > 1) {
        await deletePages(tabId, [pick(count())]);
      } else if (choice === 3) {
        await insertBlankAfter(tabId, pick(count()));
      } else if (choice === 4) {
        const order = Array.from({ length: count() }, (_, i) => i + 1).sort(() => random() - 0.5);
        await reorderPages(tabId, order);
      } else if (choice === 5) {
        await rotatePages(tabId, [pick(count())], random() < 0.5 ? 90 : -90);
      } else {
        await cropPages(tabId, [pick(count())], { x: 5, y: 5, w: 200, h: 200 });
      }
      // An edit that changed nothing takes no step.
      if (stepCount(tabId) > states.length) states.push(snapshot(tabId));
      else expect(snapshot(tabId)).toEqual(states[states.length - 1]);
      for (const annot of annots().annots[tabId] ?? []) {
        expect(sheetAt(tabId, annot.page)).toBe(sheetOf.get(annot.id));
      }
    }
    for (let i = states.length - 2; i >= 0; i--) {
      await undo(tabId);
      expect(snapshot(tabId)).toEqual(states[i]);
    }
    expect(annots().canUndo(tabId)).toBe(false);
    for (let i = 1; i < states.length; i++) {
      await redo(tabId);
      expect(snapshot(tabId)).toEqual(states[i]);
    }
  });

  it('turns the markups of every rotated page with it, and one undo turns them back', async () => {
    const tabId = await openSet(2);
    const rect = (id: string, page: number): ShapeAnnot => ({
      ...base,
      id,
      page,
      type: 'rect',
      x: 20,
      y: 30,
      w: 60,
      h: 40,
      strokeWidth: 2,
    });
    const drawn = [rect('a-1', 1), rect('a-2', 2)];
    annots().setAll(tabId, drawn);
    // The sheet is 612 × 792: clockwise, the top-left corner goes to the top right.
    await rotatePages(tabId, [1, 2], 90);
    const boxes = (annots().annots[tabId] as ShapeAnnot[]).map(({ x, y, w, h }) => [x, y, w, h]);
    expect(boxes).toEqual([
      [792 - 70, 20, 40, 60],
      [792 - 70, 20, 40, 60],
    ]);
    await undo(tabId);
    expect(annots().annots[tabId]).toEqual(drawn);
    await rotatePages(tabId, [2], -90);
    expect(annots().annots[tabId]![1]).toMatchObject({ x: 30, y: 612 - 80, w: 40, h: 60 });
  });
});

describe('a fill of form values', () => {
  const values = (tabId: string) => useDocStore.getState().docs[tabId]!.formValues;

  it('is one step that restores the earlier values and the unsaved mark', async () => {
    const tabId = await openSample();
    useDocStore.getState().setFormValue(tabId, 'owner', 'Ada');
    await saveDoc(tabId);
    useDocStore.getState().fillFormValues(tabId, { owner: 'Bo', site: 'North', done: true });
    expect(dirty(tabId)).toBe(true);
    await undo(tabId);
    expect([values(tabId), dirty(tabId)]).toEqual([{ owner: 'Ada' }, false]);
    await redo(tabId);
    expect([values(tabId), dirty(tabId)]).toEqual([
      { owner: 'Bo', site: 'North', done: true },
      true,
    ]);
  });

  it('leaves a value typed since as it is, and unsaved', async () => {
    const tabId = await openSample();
    await saveDoc(tabId);
    useDocStore.getState().fillFormValues(tabId, { site: 'North' });
    useDocStore.getState().setFormValue(tabId, 'note', 'typed');
    await undo(tabId);
    expect([values(tabId), dirty(tabId)]).toEqual([{ note: 'typed' }, true]);
  });
});

describe('the unsaved flag', () => {
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each<[string, (tabId: string) => unknown, boolean]>([
    ['a markup', (tabId) => annots().addAnnot(tabId, everyMarkup()[0]!), false],
    ['a page edit', (tabId) => rotatePages(tabId, [1], 90), false],
    // Typed values have no undo step: they stay unsaved whatever is undone.
    [
      'a typed form value',
      (tabId) => useDocStore.getState().setFormValue(tabId, 'owner', 'Ada'),
      true,
    ],
  ])('follows %s across save, edit, undo, redo and save', async (_, edit, unsavedAfterUndo) => {
    const tabId = await openSample();
    await saveDoc(tabId);
    expect(dirty(tabId)).toBe(false);
    await edit(tabId);
    await settle();
    expect(dirty(tabId)).toBe(true);
    await undo(tabId);
    expect(dirty(tabId)).toBe(unsavedAfterUndo);
    await redo(tabId);
    expect(dirty(tabId)).toBe(true);
    await saveDoc(tabId);
    expect(dirty(tabId)).toBe(false);
  });

  it('keeps a typed value unsaved when a later page edit is undone', async () => {
    const tabId = await openSample();
    useDocStore.getState().setFormValue(tabId, 'owner', 'Ada');
    await settle();
    await rotatePages(tabId, [1], 90);
    await undo(tabId);
    expect(dirty(tabId)).toBe(true);
  });
});
