// One edit history per tab, undone and redone in the order the edits were
// made. A step is what one undo takes back: a markup entry (the markups and
// signers as they stood before), a page entry (the page graph as it stood
// before), a field entry (form values as they stood before), or several when
// a transaction grouped them. A page edit records its markups too, since it
// renumbers and turns them; so every markup entry is put back under the very
// page graph it was taken with. The history only records; document/history.ts
// applies steps.

import { create } from 'zustand';
import type { Annot, Signer } from '../markup';
import type { FormValue } from './docStore';
import type { GraphPage } from './types';

/** At most this many steps of markups alone are kept; steps with page edits are kept without limit. */
export const MAX_UNDO_STEPS = 100;

export interface MarkupEntry {
  kind: 'markups';
  annots: readonly Annot[];
  signers: readonly Signer[];
}

export interface PageEntry {
  kind: 'pages';
  graph: readonly GraphPage[];
}

export interface FieldEntry {
  kind: 'fields';
  /** The fields the step set. */
  names: readonly string[];
  /** Every form value as it stood. */
  values: Readonly<Record<string, FormValue>>;
  /** Whether the values then differed from the file's. */
  unsaved: boolean;
}

export type HistoryEntry = MarkupEntry | PageEntry | FieldEntry;

/** At most one entry of each kind: the earliest state the step goes back to. */
export type Step = readonly HistoryEntry[];

interface TabHistory {
  past: Step[];
  future: Step[];
}

interface HistoryState {
  tabs: Record<string, TabHistory>;
}

const EMPTY: TabHistory = { past: [], future: [] };

export const useHistoryStore = create<HistoryState>()(() => ({ tabs: {} }));

const historyOf = (tabId: string): TabHistory =>
  Object.hasOwn(useHistoryStore.getState().tabs, tabId)
    ? useHistoryStore.getState().tabs[tabId]!
    : EMPTY;

function setHistory(tabId: string, history: TabHistory): void {
  useHistoryStore.setState((s) => ({ tabs: { ...s.tabs, [tabId]: history } }));
}

const holds = (step: Step, kind: HistoryEntry['kind']) => step.some((e) => e.kind === kind);

// Dropping an old step of markups alone keeps every other step right: each
// holds its whole lists, and the page graph the step left did not change.
const markupsOnly = (step: Step) => holds(step, 'markups') && !holds(step, 'pages');

function trimMarkupSteps(past: Step[]): Step[] {
  let count = past.filter(markupsOnly).length;
  if (count <= MAX_UNDO_STEPS) return past;
  return past.filter((step) => !(markupsOnly(step) && count-- > MAX_UNDO_STEPS));
}

/**
 * An open group of edits, named by the code that opened it and passed on to
 * whatever records for it: edits recorded without it (the user's own, made
 * while an assistant step waits) stay steps of their own.
 */
export interface Transaction {
  readonly tabId: string;
}

// The step each open transaction last recorded into, while it is the newest.
const open = new Map<Transaction, Step | null>();

/**
 * Records entries as one step, or as part of the step the transaction began
 * while that is still the newest. A new step forgets every step to redo:
 * they undid what came before it.
 */
export function pushEntry(
  tabId: string,
  entries: readonly HistoryEntry[],
  transaction?: Transaction,
): void {
  const { past } = historyOf(tabId);
  const last = past[past.length - 1];
  const own = transaction && transaction.tabId === tabId ? open.get(transaction) : undefined;
  const joining = own != null && own === last;
  // Only the first entry of a kind is kept in a step: the state before it all.
  const step = entries.reduce<Step>(
    (kept, entry) => (holds(kept, entry.kind) ? kept : [...kept, entry]),
    joining ? last : [],
  );
  if (transaction && open.has(transaction)) open.set(transaction, step);
  setHistory(tabId, {
    past: joining ? [...past.slice(0, -1), step] : trimMarkupSteps([...past, step]),
    future: [],
  });
}

export function beginTransaction(tabId: string): Transaction {
  const transaction: Transaction = { tabId };
  open.set(transaction, null);
  return transaction;
}

export function endTransaction(transaction: Transaction): void {
  open.delete(transaction);
}

/**
 * Takes the step the next undo (or redo) applies off its list; `replaced` is
 * called with it to give the entries of the state it replaces, which the
 * opposite list then holds.
 */
export function takeStep(
  tabId: string,
  direction: 'undo' | 'redo',
  replaced: (step: Step) => Step,
): Step | null {
  const history = historyOf(tabId);
  const from = direction === 'undo' ? history.past : history.future;
  const step = from[from.length - 1];
  if (!step) return null;
  const remaining = from.slice(0, -1);
  const opposite = [...(direction === 'undo' ? history.future : history.past), replaced(step)];
  setHistory(
    tabId,
    direction === 'undo'
      ? { past: remaining, future: opposite }
      : { past: opposite, future: remaining },
  );
  return step;
}

/** The step the next undo (or redo) would apply, left in place. */
export function peekStep(tabId: string, direction: 'undo' | 'redo'): Step | null {
  const history = historyOf(tabId);
  const from = direction === 'undo' ? history.past : history.future;
  return from[from.length - 1] ?? null;
}

export function forgetHistory(tabId: string): void {
  for (const transaction of open.keys()) if (transaction.tabId === tabId) open.delete(transaction);
  useHistoryStore.setState((s) => {
    if (!Object.hasOwn(s.tabs, tabId)) return s;
    const tabs = { ...s.tabs };
    delete tabs[tabId];
    return { tabs };
  });
}
