// Undo, redo and transactions of a tab's edit history: the history records
// steps (stores/history.ts), newest undone first; this applies them, in the
// tab's order of page operations, so a Ctrl+Z pressed during an edit waits
// for it instead of being lost.

import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import {
  beginTransaction,
  endTransaction,
  takeStep,
  type HistoryEntry,
  type Step,
  type Transaction,
} from '../stores/history';
import { copyGraph } from './pages/graphRecords';
import { restoreGraph, runInOrder, type EditRefusal } from './pages/pageOps';
import { getDocEntry } from './registry';

/**
 * Everything `fn` records in the tab's history with the transaction it is
 * given, awaited, becomes one undo step; what others record meanwhile stays
 * apart.
 */
export async function transaction<T>(
  tabId: string,
  fn: (transaction: Transaction) => T | Promise<T>,
): Promise<T> {
  const open = beginTransaction(tabId);
  try {
    return await fn(open);
  } finally {
    endTransaction(open);
  }
}

function currentOf(tabId: string, entry: HistoryEntry): HistoryEntry {
  switch (entry.kind) {
    case 'markups':
      return useAnnotStore.getState().markupEntry(tabId);
    case 'fields':
      return useDocStore.getState().fieldEntry(tabId, entry.names);
    case 'pages':
      return { kind: 'pages', graph: copyGraph(getDocEntry(tabId)?.working?.graph ?? []) };
  }
}

// Pages first: putting a graph back renumbers and turns the markups as they
// stand, and the step's markup entry then replaces them with its own, taken
// under that very graph.
const PAGES_FIRST = (a: HistoryEntry, b: HistoryEntry) =>
  (a.kind === 'pages' ? 0 : 1) - (b.kind === 'pages' ? 0 : 1);

function apply(tabId: string, direction: 'undo' | 'redo'): Promise<EditRefusal> {
  return runInOrder(tabId, async () => {
    const step = takeStep(tabId, direction, (taken: Step) =>
      taken.map((entry) => currentOf(tabId, entry)),
    );
    if (!step) return;
    for (const entry of [...step].sort(PAGES_FIRST)) {
      if (entry.kind === 'pages') await restoreGraph(tabId, entry.graph);
      else if (entry.kind === 'markups') useAnnotStore.getState().restoreMarkups(tabId, entry);
      else useDocStore.getState().restoreFormValues(tabId, entry);
    }
  });
}

export const undo = (tabId: string) => apply(tabId, 'undo');
export const redo = (tabId: string) => apply(tabId, 'redo');
