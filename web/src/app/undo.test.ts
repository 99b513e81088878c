import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import { rotatePages } from '../document/operations';
import { getPdf } from '../document/registry';
import { everyMarkup } from '../testing/markupFixtures';
import { fakeDisk, openTab, resetStores } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { redoTab, undoTab } from './undo';

const rotation = async (tabId: string) => (await getPdf(tabId)!.getPage(1)).rotate;
const markups = (tabId: string) => useAnnotStore.getState().annots[tabId]?.length ?? 0;

beforeEach(() => resetStores());

describe('undoTab and redoTab', () => {
  it('take back the markup edit first, then the page edit, and redo in the same order', async () => {
    fakeDisk({ '/d/a.pdf': await makePdf({ pages: [[612, 792]] }) });
    const tabId = await openTab('/d/a.pdf');
    await rotatePages(tabId, [1], 90);
    useAnnotStore.getState().addAnnot(tabId, everyMarkup()[0]!);

    await undoTab(tabId);
    expect([markups(tabId), await rotation(tabId)]).toEqual([0, 90]);
    await undoTab(tabId);
    expect([markups(tabId), await rotation(tabId)]).toEqual([0, 0]);
    expect(useDocStore.getState().docs[tabId]).toMatchObject({ historyLen: 0, futureLen: 1 });

    // The markup's redo step comes first, the rotation after it.
    await redoTab(tabId);
    expect([markups(tabId), await rotation(tabId)]).toEqual([1, 0]);
    await redoTab(tabId);
    await vi.waitFor(async () => expect(await rotation(tabId)).toBe(90));
  });
});
