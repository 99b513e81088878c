import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { everyMarkup } from '../testing/markupFixtures';
import { fakeDisk, openTab, resetStores } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { redo, transaction, undo } from './history';
import { cropPages, rotatePages } from './pages/pageOps';
import { getDocEntry, getPdf } from './registry';
import { saveDoc } from './save/saving';

const PATH = '/d/a.pdf';
const rotation = async (tabId: string) => (await getPdf(tabId)!.getPage(1)).rotate;
const markups = (tabId: string) => useAnnotStore.getState().annots[tabId]?.length ?? 0;
const dirty = (tabId: string) =>
  useAppStore.getState().tabs.find((tab) => tab.id === tabId)!.dirty ?? false;
const annots = () => useAnnotStore.getState();

async function openSample(): Promise<string> {
  fakeDisk({ [PATH]: await makePdf({ pages: [[612, 792]] }) });
  return openTab(PATH);
}

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('undo and redo of a tab', () => {
  it('take back the markup edit first, then the page edit, and redo in the same order', async () => {
    const tabId = await openSample();
    await rotatePages(tabId, [1], 90);
    annots().addAnnot(tabId, everyMarkup()[0]!);

    await undo(tabId);
    expect([markups(tabId), await rotation(tabId)]).toEqual([0, 90]);
    await undo(tabId);
    expect([markups(tabId), await rotation(tabId)]).toEqual([0, 0]);

    // The markup's redo step comes first, the rotation after it.
    await redo(tabId);
    expect([markups(tabId), await rotation(tabId)]).toEqual([1, 0]);
    await redo(tabId);
    expect(await rotation(tabId)).toBe(90);
  });

  it('undoes and redoes a page edit and the markup shift of one transaction as one step', async () => {
    const tabId = await openSample();
    const mark: Annot = { ...everyMarkup()[0]!, page: 1 };
    annots().setAll(tabId, [mark]);
    const moved = () => annots().annots[tabId]![0]!;
    const crop = () => getDocEntry(tabId)!.working!.graph[0]!.crop;

    await transaction(tabId, async () => {
      await cropPages(tabId, [1], { x: 100, y: 100, w: 300, h: 300 });
      annots().checkpoint(tabId);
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
