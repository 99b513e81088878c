// The markup store: the current tool and the style new markups take, and per
// tab the markups, the selection (of markups and form fields alike), the
// dirty flag and the form signers. Undo steps are whole-list snapshots in the tab's edit
// history; records and lists are never changed in place, so snapshots share
// them safely.

import { create } from 'zustand';
import { followLegends, followPage, signerColor, turnAnnot } from '../markup';
import type {
  Annot,
  CalloutShape,
  FormFieldAnnot,
  NewStyle,
  PresetDraft,
  QuarterTurn,
  ShapeStyle,
  Signer,
  ToolId,
} from '../markup';
import { useAppStore } from './appStore';
import {
  forgetHistory,
  peekStep,
  pushEntry,
  takeStep,
  type MarkupEntry,
  type Transaction,
} from './history';

export interface FieldPreset {
  label: string;
  format?: string;
}

type PerTab<T> = Record<string, T>;

/** The current tool, the style new markups take, and each tab's markups. */
interface AnnotState extends NewStyle {
  tool: ToolId;
  highlightColor: string;
  showScale: boolean;
  fieldPreset: FieldPreset | null;
  /**
   * What is selected on the tab: one markup picked on the canvas, or the form
   * fields the form builder selected.
   */
  selection: PerTab<string[]>;
  annots: PerTab<Annot[]>;
  annotsDirty: PerTab<boolean>;
  /** The list as it stood when the markups were last loaded or saved. */
  savedAnnots: PerTab<Annot[]>;
  signers: PerTab<Signer[]>;
  activeSigner: PerTab<number>;
  /** Names of the document's own form fields taken over as markups: each is taken once a tab. */
  adoptedFields: PerTab<string[]>;
}

interface AnnotActions {
  setTool: (tool: ToolId) => void;
  setColor: (color: string) => void;
  setHighlightColor: (color: string) => void;
  setShowScale: (show: boolean) => void;
  setStrokeWidth: (width: number) => void;
  setOpacity: (opacity: number) => void;
  setFontSize: (size: number) => void;
  setFontFamily: (family: string) => void;
  setBold: (bold: boolean) => void;
  setItalic: (italic: boolean) => void;
  setTextColor: (color: string) => void;
  setCalloutShape: (shape: Exclude<CalloutShape, 'pin'>) => void;
  setShapeStyle: (style: ShapeStyle) => void;
  setPresetDraft: (draft: PresetDraft | null) => void;
  setFieldPreset: (preset: FieldPreset | null) => void;
  /** Picks one markup on the canvas; null drops the markups from the selection, leaving its fields. */
  setSelected: (tabId: string, id: string | null) => void;
  setActiveSigner: (tabId: string, index: number) => void;
  setSelection: (tabId: string, ids: readonly string[]) => void;
  noteAdoptedFields: (tabId: string, names: readonly string[]) => void;

  /** Records the markups as they stand as an undo step, or into the transaction's. */
  checkpoint: (tabId: string, transaction?: Transaction) => void;
  addAnnot: (tabId: string, annot: Annot, snapshot?: boolean) => void;
  /** Appends markups in one change, leaving the selected markup as it is. */
  appendAnnots: (tabId: string, annots: readonly Annot[], snapshot?: boolean) => void;
  updateAnnot: (tabId: string, id: string, patch: Partial<Annot>) => void;
  replaceAnnot: (tabId: string, annot: Annot) => void;
  deleteAnnot: (tabId: string, id: string) => void;
  bulkReplace: (tabId: string, annots: readonly Annot[]) => void;
  /** Takes back the next step when it holds markups only; a step with page edits needs the document. */
  undo: (tabId: string) => boolean;
  redo: (tabId: string) => boolean;
  canUndo: (tabId: string) => boolean;
  /** The markups and signers as they stand, as an entry of the edit history. */
  markupEntry: (tabId: string) => MarkupEntry;
  /** Puts back the markups and signers of an entry, clearing the selection. */
  restoreMarkups: (tabId: string, entry: MarkupEntry) => void;
  setAll: (tabId: string, annots: readonly Annot[]) => void;
  /**
   * Moves every markup to its page's new number and drops those of pages the
   * map lacks; `turns` turns the markups of a page with its content. No snapshot.
   */
  remapPages: (
    tabId: string,
    pages: ReadonlyMap<number, number>,
    turns?: ReadonlyMap<number, readonly QuarterTurn[]>,
  ) => void;
  /** Every markup of those pages follows its page's content by (dx, dy), text markups too; no snapshot. */
  offsetAnnots: (tabId: string, pages: readonly number[], dx: number, dy: number) => void;
  /** `written`: the list the save wrote, when the markups may have changed since. */
  markAnnotsSaved: (tabId: string, written?: readonly Annot[]) => void;
  isAnnotsDirty: (tabId: string) => boolean;
  removeTab: (tabId: string) => void;

  addSigner: (tabId: string) => void;
  renameSigner: (tabId: string, index: number, name: string) => void;
  removeSigner: (tabId: string, index: number) => void;
  signerFor: (tabId: string) => Signer;
}

export type AnnotStore = AnnotState & AnnotActions;

// The one list a tab without markups has, so that "no markups" compares equal
// to itself across snapshots.
const NO_ANNOTS: Annot[] = [];

export function defaultSigners(): Signer[] {
  return [{ name: 'Signer 1', color: signerColor(0) }];
}

function put<T>(map: PerTab<T>, tabId: string, value: T): PerTab<T> {
  return { ...map, [tabId]: value };
}

function drop<T>(map: PerTab<T>, tabId: string): PerTab<T> {
  if (!Object.hasOwn(map, tabId)) return map;
  const copy = { ...map };
  delete copy[tabId];
  return copy;
}

const own = <T>(map: PerTab<T>, tabId: string): T | undefined =>
  Object.hasOwn(map, tabId) ? map[tabId] : undefined;

const NO_IDS: readonly string[] = [];

/** The ids among these that are form fields of the list. */
function fieldsOf(annots: readonly Annot[], ids: readonly string[] = NO_IDS): string[] {
  if (ids.length === 0) return [];
  const fields = new Set(annots.flatMap((annot) => (annot.type === 'formfield' ? [annot.id] : [])));
  return ids.filter((id) => fields.has(id));
}

/** What is selected on the tab. */
export const selectionOf = (state: AnnotState, tabId: string): readonly string[] =>
  own(state.selection, tabId) ?? NO_IDS;

/**
 * The markup picked on the tab's canvas: a selection of one markup that is
 * not a form field. Form fields are the form builder's: the canvas neither
 * shows them selected nor deletes them.
 */
export function pickedMarkup(state: AnnotState, tabId: string): string | null {
  const ids = selectionOf(state, tabId);
  if (ids.length !== 1) return null;
  const id = ids[0]!;
  return own(state.annots, tabId)?.find((annot) => annot.id === id)?.type === 'formfield'
    ? null
    : id;
}

/** Signers named by the form fields of a loaded list, in order of first use. */
function signersOf(annots: readonly Annot[]): Signer[] {
  const signers: Signer[] = [];
  for (const annot of annots) {
    if (annot.type !== 'formfield' || !annot.signer) continue;
    if (signers.some((s) => s.name === annot.signer)) continue;
    signers.push({ name: annot.signer, color: annot.signerColor ?? signerColor(signers.length) });
  }
  return signers;
}

const INITIAL_STATE: AnnotState = {
  tool: 'select',
  color: '#e5484d',
  highlightColor: '#ffc53d',
  strokeWidth: 2,
  opacity: 1,
  fontSize: 14,
  fontFamily: 'helvetica',
  bold: false,
  italic: false,
  textColor: '#111827',
  calloutShape: 'circle',
  shapeStyle: 'outline',
  showScale: true,
  presetDraft: null,
  fieldPreset: null,
  selection: {},
  annots: {},
  annotsDirty: {},
  savedAnnots: {},
  signers: {},
  activeSigner: {},
  adoptedFields: {},
};

export const useAnnotStore = create<AnnotStore>()((set, get) => {
  const listOf = (tabId: string) => own(get().annots, tabId) ?? NO_ANNOTS;
  const signersFor = (tabId: string) => own(get().signers, tabId) ?? defaultSigners();
  // Legends follow their page's labels as part of every change (upkeep, no step of its own),
  // whether or not the page is in view.
  const setList = (tabId: string, list: Annot[]) =>
    set((s) => ({ annots: put(s.annots, tabId, followLegends(list)) }));
  const mapList = (tabId: string, change: (annot: Annot) => Annot) => {
    const list = listOf(tabId);
    const changed = list.map(change);
    if (changed.some((annot, i) => annot !== list[i])) setList(tabId, changed);
  };

  /** Dirty unless the list is the one last loaded or saved. */
  const setDirty = (tabId: string, dirty: boolean) => {
    set((s) => ({ annotsDirty: put(s.annotsDirty, tabId, dirty) }));
    useAppStore.getState().markUnsaved(tabId, 'markups', dirty);
  };
  const settleDirty = (tabId: string) =>
    setDirty(tabId, listOf(tabId) !== (own(get().savedAnnots, tabId) ?? NO_ANNOTS));

  const markupEntry = (tabId: string): MarkupEntry => ({
    kind: 'markups',
    annots: listOf(tabId),
    signers: signersFor(tabId),
  });

  const restoreMarkups = (tabId: string, entry: MarkupEntry) => {
    set((s) => ({
      annots: put(s.annots, tabId, entry.annots as Annot[]),
      signers: put(s.signers, tabId, entry.signers as Signer[]),
      // The fields still there stay selected, as the form builder works on.
      selection: put(s.selection, tabId, fieldsOf(entry.annots, own(s.selection, tabId))),
    }));
    settleDirty(tabId);
  };

  const stepMarkups = (tabId: string, direction: 'undo' | 'redo') => {
    const next = peekStep(tabId, direction);
    if (!next || next.some((entry) => entry.kind !== 'markups')) return false;
    const step = takeStep(tabId, direction, () => [markupEntry(tabId)]);
    restoreMarkups(tabId, step![0] as MarkupEntry);
    return true;
  };

  return {
    ...INITIAL_STATE,

    setTool: (tool) => set({ tool }),
    setColor: (color) => set({ color }),
    setHighlightColor: (highlightColor) => set({ highlightColor }),
    setShowScale: (showScale) => set({ showScale }),
    setStrokeWidth: (strokeWidth) => set({ strokeWidth }),
    setOpacity: (opacity) => set({ opacity }),
    setFontSize: (fontSize) => set({ fontSize }),
    setFontFamily: (fontFamily) => set({ fontFamily }),
    setBold: (bold) => set({ bold }),
    setItalic: (italic) => set({ italic }),
    setTextColor: (textColor) => set({ textColor }),
    setCalloutShape: (calloutShape) => set({ calloutShape }),
    setShapeStyle: (shapeStyle) => set({ shapeStyle }),
    setPresetDraft: (presetDraft) => set({ presetDraft }),
    setFieldPreset: (fieldPreset) => set({ fieldPreset }),
    setSelected: (tabId, id) =>
      set((s) => {
        const now = own(s.selection, tabId) ?? NO_IDS;
        const next = id !== null ? [id] : fieldsOf(listOf(tabId), now);
        return next.length === now.length && next.every((n, i) => n === now[i])
          ? s
          : { selection: put(s.selection, tabId, next) };
      }),
    setActiveSigner: (tabId, index) =>
      set((s) => ({ activeSigner: put(s.activeSigner, tabId, index) })),
    setSelection: (tabId, ids) => set((s) => ({ selection: put(s.selection, tabId, [...ids]) })),
    noteAdoptedFields: (tabId, names) =>
      set((s) => ({
        adoptedFields: put(s.adoptedFields, tabId, [
          ...(own(s.adoptedFields, tabId) ?? []),
          ...names,
        ]),
      })),

    checkpoint: (tabId, transaction) => {
      pushEntry(tabId, [markupEntry(tabId)], transaction);
      setDirty(tabId, true);
    },

    addAnnot: (tabId, annot, snapshot = true) => {
      if (snapshot) get().checkpoint(tabId);
      set((s) => ({
        annots: put(s.annots, tabId, followLegends([...listOf(tabId), annot])),
        selection: put(s.selection, tabId, [annot.id]),
      }));
    },

    appendAnnots: (tabId, annots, snapshot = false) => {
      if (annots.length === 0) return;
      if (snapshot) get().checkpoint(tabId);
      setList(tabId, [...listOf(tabId), ...annots]);
    },

    updateAnnot: (tabId, id, patch) =>
      mapList(tabId, (annot) => (annot.id === id ? ({ ...annot, ...patch } as Annot) : annot)),

    replaceAnnot: (tabId, replacement) =>
      mapList(tabId, (annot) => (annot.id === replacement.id ? replacement : annot)),

    deleteAnnot: (tabId, id) => {
      get().checkpoint(tabId);
      set((s) => ({
        annots: put(
          s.annots,
          tabId,
          followLegends(listOf(tabId).filter((annot) => annot.id !== id)),
        ),
        selection: put(
          s.selection,
          tabId,
          (own(s.selection, tabId) ?? NO_IDS).filter((kept) => kept !== id),
        ),
      }));
    },

    bulkReplace: (tabId, annots) => {
      get().checkpoint(tabId);
      setList(tabId, [...annots]);
    },

    undo: (tabId) => stepMarkups(tabId, 'undo'),
    redo: (tabId) => stepMarkups(tabId, 'redo'),
    canUndo: (tabId) => peekStep(tabId, 'undo') !== null,
    markupEntry,
    restoreMarkups,

    setAll: (tabId, annots) => {
      const list = [...annots];
      const derived = signersOf(list);
      set((s) => ({
        annots: put(s.annots, tabId, list),
        savedAnnots: put(s.savedAnnots, tabId, list),
        annotsDirty: put(s.annotsDirty, tabId, false),
        ...(derived.length > 0 ? { signers: put(s.signers, tabId, derived) } : {}),
      }));
      useAppStore.getState().markUnsaved(tabId, 'markups', false);
    },

    remapPages: (tabId, pages, turns) => {
      const list = listOf(tabId);
      const remapped = list.flatMap((annot) => {
        const page = pages.get(annot.page);
        if (page === undefined) return [];
        const turned = (turns?.get(annot.page) ?? []).reduce(turnAnnot, annot);
        return [page === turned.page ? turned : { ...turned, page }];
      });
      // An edit that moved and turned none of them leaves the list, and every view of it, as it was.
      if (remapped.length === list.length && remapped.every((annot, i) => annot === list[i])) return;
      setList(tabId, remapped);
    },

    offsetAnnots: (tabId, pages, dx, dy) => {
      const chosen = new Set(pages);
      mapList(tabId, (annot) => (chosen.has(annot.page) ? followPage(annot, dx, dy) : annot));
    },

    markAnnotsSaved: (tabId, written) => {
      const current = listOf(tabId);
      const saved = written === undefined || written === current ? current : [...written];
      const dirty = saved !== current && !(saved.length === 0 && current.length === 0);
      set((s) => ({
        annotsDirty: put(s.annotsDirty, tabId, dirty),
        savedAnnots: put(s.savedAnnots, tabId, dirty ? saved : current),
      }));
      useAppStore.getState().markUnsaved(tabId, 'markups', dirty);
    },

    isAnnotsDirty: (tabId) => own(get().annotsDirty, tabId) ?? false,

    removeTab: (tabId) => {
      forgetHistory(tabId);
      set((s) => ({
        annots: drop(s.annots, tabId),
        selection: drop(s.selection, tabId),
        annotsDirty: drop(s.annotsDirty, tabId),
        savedAnnots: drop(s.savedAnnots, tabId),
        signers: drop(s.signers, tabId),
        activeSigner: drop(s.activeSigner, tabId),
        adoptedFields: drop(s.adoptedFields, tabId),
      }));
    },

    addSigner: (tabId) => {
      const signers = signersFor(tabId);
      const taken = new Set(signers.map((signer) => signer.name));
      let n = signers.length + 1;
      while (taken.has(`Signer ${n}`)) n++;
      const added = [...signers, { name: `Signer ${n}`, color: signerColor(signers.length) }];
      set((s) => ({
        signers: put(s.signers, tabId, added),
        activeSigner: put(s.activeSigner, tabId, added.length - 1),
      }));
    },

    renameSigner: (tabId, index, name) => {
      const signers = signersFor(tabId);
      const signer = signers[index];
      const newName = name.trim();
      if (!signer || !newName || newName === signer.name) return;
      if (signers.some((other, i) => i !== index && other.name === newName)) return;
      get().checkpoint(tabId);
      set((s) => ({
        signers: put(
          s.signers,
          tabId,
          signers.map((other, i) => (i === index ? { ...other, name: newName } : other)),
        ),
      }));
      mapList(tabId, (annot) =>
        annot.type === 'formfield' && annot.signer === signer.name
          ? { ...annot, signer: newName }
          : annot,
      );
    },

    removeSigner: (tabId, index) => {
      const signers = signersFor(tabId);
      const removed = signers[index];
      if (!removed || signers.length < 2) return;
      get().checkpoint(tabId);
      const remaining = signers.filter((_, i) => i !== index);
      const first = remaining[0]!;
      const active = own(get().activeSigner, tabId) ?? 0;
      const nextActive = Math.min(active > index ? active - 1 : active, remaining.length - 1);
      set((s) => ({
        signers: put(s.signers, tabId, remaining),
        activeSigner: put(s.activeSigner, tabId, nextActive),
      }));
      mapList(tabId, (annot): Annot =>
        annot.type === 'formfield' && annot.signer === removed.name
          ? ({
              ...annot,
              signer: first.name,
              signerColor: first.color,
              color: first.color,
            } satisfies FormFieldAnnot)
          : annot,
      );
    },

    signerFor: (tabId) => {
      const signers = signersFor(tabId);
      return signers[own(get().activeSigner, tabId) ?? 0] ?? signers[0]!;
    },
  };
});
