import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot, FormFieldAnnot } from '../markup';
import { fakeIpc } from '../native/fakeIpc';

async function loadStores() {
  vi.resetModules();
  fakeIpc();
  const [{ useAnnotStore, pickedMarkup }, { useAppStore }, { useHistoryStore }] = await Promise.all(
    [import('./annotStore'), import('./appStore'), import('./history')],
  );
  return {
    annots: useAnnotStore,
    app: useAppStore,
    history: useHistoryStore,
    picked: () => pickedMarkup(useAnnotStore.getState(), T),
  };
}

const T = 'tab-1';

const rect = (id: string, page = 1): Annot => ({
  id,
  page,
  type: 'rect',
  color: '#e5484d',
  opacity: 1,
  x: 0,
  y: 0,
  w: 10,
  h: 10,
  strokeWidth: 2,
});

const field = (id: string, signer?: string, signerColor?: string): FormFieldAnnot => ({
  id,
  page: 1,
  type: 'formfield',
  color: '#000000',
  opacity: 1,
  x: 0,
  y: 0,
  w: 10,
  h: 10,
  kind: 'text',
  name: id,
  ...(signer ? { signer } : {}),
  ...(signerColor ? { signerColor } : {}),
});

let annots: Awaited<ReturnType<typeof loadStores>>['annots'];
let app: Awaited<ReturnType<typeof loadStores>>['app'];
let history: Awaited<ReturnType<typeof loadStores>>['history'];
let picked: Awaited<ReturnType<typeof loadStores>>['picked'];
/** The tab's undo and redo steps, undefined before its first. */
const past = () => history.getState().tabs[T]?.past;
const future = () => history.getState().tabs[T]?.future;
const s = () => annots.getState();
const ids = () => (s().annots[T] ?? []).map((a) => a.id);
const tabDirty = () => app.getState().tabs[0]!.dirty ?? false;

beforeEach(async () => {
  ({ annots, app, history, picked } = await loadStores());
  app.getState().addTab({ id: T, path: '/a.pdf', name: 'a.pdf', loading: false });
});

describe('undo history', () => {
  it('keeps the last 100 snapshots', () => {
    for (let i = 1; i <= 101; i++) s().addAnnot(T, rect(`r${i}`));
    expect(past()).toHaveLength(100);
    for (let i = 0; i < 100; i++) expect(s().undo(T)).toBe(true);
    // The state before the second add: the first markup alone.
    expect(ids()).toEqual(['r1']);
    expect(s().undo(T)).toBe(false);
  });

  it('empties the redo list on a new change, and redoes what was undone', () => {
    s().addAnnot(T, rect('a'));
    s().addAnnot(T, rect('b'));
    s().undo(T);
    expect(ids()).toEqual(['a']);
    s().redo(T);
    expect(ids()).toEqual(['a', 'b']);
    s().undo(T);
    s().deleteAnnot(T, 'a');
    expect(future()).toEqual([]);
    expect(s().redo(T)).toBe(false);
  });

  it('adds without a snapshot when asked, still selecting the new markup', () => {
    s().addAnnot(T, rect('a'), false);
    expect(past()).toBeUndefined();
    expect(s().selection[T]).toEqual(['a']);
    expect(s().canUndo(T)).toBe(false);
  });

  it('does nothing on a tab without snapshots', () => {
    const before = s();
    expect(s().undo('other')).toBe(false);
    expect(s().redo('other')).toBe(false);
    expect(s()).toBe(before);
  });

  it('never changes a record that a snapshot holds', () => {
    s().addAnnot(T, rect('a'));
    s().checkpoint(T);
    const held = s().annots[T]!;
    s().updateAnnot(T, 'a', { x: 50 });
    s().offsetAnnots(T, [1], 5, 5);
    expect(held[0]).toEqual(rect('a'));
    expect(s().annots[T]![0]).toMatchObject({ x: 55, y: 5 });
    s().undo(T);
    expect(s().annots[T]).toBe(held);
  });
});

describe('the selection', () => {
  it('is one for markups and fields: the canvas picks a markup only, and drops only markups', () => {
    s().setAll(T, [rect('r'), field('f1'), field('f2')]);
    s().setSelection(T, ['f1', 'f2']);
    expect(picked()).toBeNull();
    s().setSelected(T, null);
    expect(s().selection[T]).toEqual(['f1', 'f2']);
    // A lone field is not the canvas's either: its keys never delete it.
    s().setSelection(T, ['f1']);
    expect(picked()).toBeNull();
    s().setSelected(T, 'r');
    expect([picked(), s().selection[T]]).toEqual(['r', ['r']]);
    s().setSelected(T, null);
    expect(s().selection[T]).toEqual([]);
  });

  it('loses a deleted markup, and keeps through undo the fields still there', () => {
    s().setAll(T, [rect('r'), field('f1')]);
    s().addAnnot(T, field('f2'));
    s().setSelection(T, ['f1', 'f2', 'r']);
    s().deleteAnnot(T, 'r');
    expect(s().selection[T]).toEqual(['f1', 'f2']);
    s().undo(T);
    expect(s().selection[T]).toEqual(['f1', 'f2']);
    s().undo(T);
    expect(s().selection[T]).toEqual(['f1']);
  });
});

describe('dirty flags', () => {
  it('marks the markups and the tab dirty on a snapshot; a save clears the markups', () => {
    s().addAnnot(T, rect('a'));
    expect([s().isAnnotsDirty(T), tabDirty()]).toEqual([true, true]);
    s().markAnnotsSaved(T);
    expect(s().isAnnotsDirty(T)).toBe(false);
  });

  it('counts an undo or redo after a save as a change, and a return to the saved list as none', () => {
    s().addAnnot(T, rect('a'));
    s().addAnnot(T, rect('b'));
    s().markAnnotsSaved(T);
    app.getState().updateTab(T, { dirty: false });

    s().undo(T);
    expect([s().isAnnotsDirty(T), tabDirty()]).toEqual([true, true]);
    s().redo(T);
    expect(s().isAnnotsDirty(T)).toBe(false);

    app.getState().updateTab(T, { dirty: false });
    s().redo(T); // nothing left to redo
    s().undo(T);
    s().undo(T);
    s().redo(T);
    s().redo(T);
    expect(s().isAnnotsDirty(T)).toBe(false);
  });

  it('counts undoing past loaded markups as a change', () => {
    s().setAll(T, [rect('loaded')]);
    s().addAnnot(T, rect('new'));
    s().undo(T);
    expect(s().isAnnotsDirty(T)).toBe(false);
    s().redo(T);
    expect(s().isAnnotsDirty(T)).toBe(true);
  });
});

describe('loading and page changes', () => {
  it('derives signers from loaded form fields, colour or not, and leaves history alone', () => {
    s().addAnnot(T, rect('x'));
    s().setAll(T, [
      field('f1', 'Owner', '#123456'),
      field('f2', 'Owner'),
      field('f3', 'Contractor'),
      rect('r'),
    ]);
    expect(s().signers[T]).toEqual([
      { name: 'Owner', color: '#123456' },
      { name: 'Contractor', color: '#46a758' },
    ]);
    expect(s().isAnnotsDirty(T)).toBe(false);
    expect(past()).toHaveLength(1);
  });

  it('drops the markups of pages the map lacks and keeps unchanged records', () => {
    s().setAll(T, [rect('p1', 1), rect('p2', 2), rect('p3', 3)]);
    const first = s().annots[T]![0];
    s().remapPages(
      T,
      new Map([
        [1, 1],
        [2, 5],
      ]),
    );
    expect(s().annots[T]!.map((a) => [a.id, a.page])).toEqual([
      ['p1', 1],
      ['p2', 5],
    ]);
    expect(s().annots[T]![0]).toBe(first);
    // An edit that moves none of them leaves the list itself, so nothing that shows it renders again.
    const list = s().annots[T];
    s().remapPages(
      T,
      new Map([
        [1, 1],
        [5, 5],
      ]),
    );
    expect(s().annots[T]).toBe(list);
  });

  it('forgets everything of a closed tab', () => {
    s().addAnnot(T, rect('a'));
    s().addSigner(T);
    s().removeTab(T);
    expect([s().annots[T], past(), s().selection[T], s().signers[T]]).toEqual([
      undefined,
      undefined,
      undefined,
      undefined,
    ]);
    expect(s().isAnnotsDirty(T)).toBe(false);
  });
});

describe('legends', () => {
  const legend = (page: number): Annot => ({
    id: `legend-${page}`,
    page,
    type: 'legend',
    color: '#111827',
    opacity: 1,
    x: 400,
    y: 40,
    w: 120,
    h: 28,
    entries: [],
  });
  const callout = (id: string, page: number, label: string): Annot => ({
    id,
    page,
    type: 'callout',
    color: '#e5484d',
    opacity: 1,
    shape: 'circle',
    x: 10,
    y: 10,
    w: 40,
    h: 40,
    label,
    labelDx: 0,
    labelDy: 0,
    strokeWidth: 3,
  });
  const legendOf = (page: number) =>
    s().annots[T]!.find((a) => a.id === `legend-${page}`) as Annot & {
      entries: { label: string }[];
      h: number;
    };

  it('follows the labels of its own page through adds, edits and deletes, in one step with each', () => {
    s().setAll(T, [legend(1), legend(2)]);
    s().addAnnot(T, callout('c1', 2, 'LAYDOWN'));
    s().addAnnot(T, callout('c2', 1, 'CRANE PAD'));
    expect(legendOf(2).entries.map((e) => e.label)).toEqual(['LAYDOWN']);
    expect([legendOf(1).entries.length, legendOf(1).h]).toEqual([1, 44]);

    s().checkpoint(T);
    s().updateAnnot(T, 'c1', { label: 'STAGING' });
    expect(legendOf(2).entries.map((e) => e.label)).toEqual(['STAGING']);
    s().deleteAnnot(T, 'c2');
    expect([legendOf(1).entries.length, legendOf(1).h]).toEqual([0, 28]);

    s().undo(T);
    expect(legendOf(1).entries.map((e) => e.label)).toEqual(['CRANE PAD']);
  });
});

describe('signers', () => {
  const names = () => s().signers[T]!.map((signer) => signer.name);

  it('adds the next free number with the colour of its position', () => {
    s().setAll(T, [field('a', 'Signer 1'), field('b', 'Signer 3')]);
    s().addSigner(T);
    expect(s().signers[T]![2]).toEqual({ name: 'Signer 4', color: '#a855f7' });
    expect(s().activeSigner[T]).toBe(2);
    expect(s().signerFor(T).name).toBe('Signer 4');
  });

  it.each<[string, string]>([
    ['a name another signer has', 'Signer 2'],
    ['spaces only', '   '],
    ['the same name', 'Signer 1'],
  ])('does not rename to %s, and takes no snapshot', (_, name) => {
    s().addSigner(T);
    s().renameSigner(T, 0, name);
    expect(names()).toEqual(['Signer 1', 'Signer 2']);
    expect(past()).toBeUndefined();
  });

  it('renames the signer and its fields in one undo step', () => {
    s().setAll(T, [field('a', 'Signer 1'), field('b', 'Other')]);
    s().renameSigner(T, 0, '  Owner ');
    expect(names()).toEqual(['Owner', 'Other']);
    expect(s().annots[T]!.map((a) => (a as FormFieldAnnot).signer)).toEqual(['Owner', 'Other']);
    s().undo(T);
    expect(s().annots[T]!.map((a) => (a as FormFieldAnnot).signer)).toEqual(['Signer 1', 'Other']);
  });

  it.each<[string, () => void]>([
    ['renamed', () => s().renameSigner(T, 0, 'Alice')],
    ['removed', () => s().removeSigner(T, 0)],
  ])(
    'brings back the signers with their fields when a signer %s is undone and redone',
    (_, change) => {
      s().setAll(T, [field('a', 'Signer 1'), field('b', 'Other')]);
      const signers = () => [names(), s().annots[T]!.map((a) => (a as FormFieldAnnot).signer)];
      const before = signers();
      change();
      const after = signers();
      s().undo(T);
      expect(signers()).toEqual(before);
      s().redo(T);
      expect(signers()).toEqual(after);
    },
  );

  it.each<[number, number, number]>([
    [2, 2, 1],
    [0, 2, 1],
    [2, 0, 0],
  ])('removing index %s while %s is active makes %s active', (removed, active, result) => {
    s().addSigner(T);
    s().addSigner(T);
    s().setActiveSigner(T, active);
    s().removeSigner(T, removed);
    expect(s().activeSigner[T]).toBe(result);
  });

  it('moves the fields of a removed signer to the first one, and keeps the last signer', () => {
    s().setAll(T, [field('a', 'A', '#111111'), field('b', 'B', '#222222')]);
    s().removeSigner(T, 1);
    expect(s().annots[T]![1]).toMatchObject({
      signer: 'A',
      signerColor: '#111111',
      color: '#111111',
    });
    s().removeSigner(T, 0);
    expect(names()).toEqual(['A']);
  });
});
