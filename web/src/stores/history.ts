// One edit history per tab. A step is what one undo takes back: a markup entry
// (the markups and signers as they stood before), a page entry (the page graph
// as it stood before), or both when a transaction grouped them. The history
// only records; document/history.ts applies steps.

import { create } from 'zustand';
import type { Annot, Signer } from '../markup';
import type { GraphPage } from './types';

/** At most this many steps holding markups are kept; page steps are kept without limit. */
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

export type HistoryEntry = MarkupEntry | PageEntry;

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

function trimMarkupSteps(past: Step[]): Step[] {
  let count = past.filter((step) => holds(step, 'markups')).length;
  if (count <= MAX_UNDO_STEPS) return past;
  return past.filter((step) => !(holds(step, 'markups') && count-- > MAX_UNDO_STEPS));
}

// Open transactions per tab: entries pushed while one is open join its step.
const open = new Map<string, { depth: number; started: boolean }>();

/**
 * Records an entry. A new step forgets the redo steps of the same kinds, so
 * a markup change keeps the page edits to redo and the other way round.
 */
export function pushEntry(tabId: string, entry: HistoryEntry): void {
  const { past, future } = historyOf(tabId);
  const group = open.get(tabId);
  const last = past[past.length - 1];
  if (group?.started && last) {
    // Inside a transaction only the first entry of a kind is kept: the state before it all.
    const joined = holds(last, entry.kind) ? last : [...last, entry];
    setHistory(tabId, {
      past: [...past.slice(0, -1), joined],
      future: future.filter((step) => !holds(step, entry.kind)),
    });
    return;
  }
  if (group) group.started = true;
  setHistory(tabId, {
    past: trimMarkupSteps([...past, [entry]]),
    future: future.filter((step) => !holds(step, entry.kind)),
  });
}

export function beginTransaction(tabId: string): void {
  const group = open.get(tabId);
  if (group) group.depth++;
  else open.set(tabId, { depth: 1, started: false });
}

export function endTransaction(tabId: string): void {
  const group = open.get(tabId);
  if (!group) return;
  if (--group.depth === 0) open.delete(tabId);
}

/** The undo policy: the newest step with markups in it first, then page edits, newest first. */
function pick(steps: readonly Step[]): number {
  for (let i = steps.length - 1; i >= 0; i--) if (holds(steps[i]!, 'markups')) return i;
  return steps.length - 1;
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
  const index = pick(from);
  const step = from[index];
  if (!step) return null;
  const remaining = from.filter((_, i) => i !== index);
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
  return from[pick(from)] ?? null;
}

export function forgetHistory(tabId: string): void {
  open.delete(tabId);
  useHistoryStore.setState((s) => {
    if (!Object.hasOwn(s.tabs, tabId)) return s;
    const tabs = { ...s.tabs };
    delete tabs[tabId];
    return { tabs };
  });
}
