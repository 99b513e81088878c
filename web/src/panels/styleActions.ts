// What the side panel's controls do: tool visibility, and restyling the
// selected markup where the panel restyles one (a text box or leader for its
// text style, a box or circle for its fill), as one undo step each.

import {
  styleGroupOf,
  type Annot,
  type ShapeAnnot,
  type ShapeStyle,
  type StyleGroup,
  type ToolId,
} from '../markup';
import { CANVAS_TOOLS } from '../canvas/tools/table';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { TEXT_EDITOR_ATTR } from '../canvas/editors/TextBoxEditor';

function selectedMarkup(): { tabId: string; annot: Annot } | null {
  const tabId = useAppStore.getState().activeTabId;
  if (!tabId) return null;
  const store = useAnnotStore.getState();
  const id = pickedMarkup(store, tabId);
  const annot = id ? store.annots[tabId]?.find((a) => a.id === id) : undefined;
  return annot ? { tabId, annot } : null;
}

/** The style group the panel shows: the current tool's, or the selected markup's. */
const styling = (group: StyleGroup, tool: ToolId, selected: Annot | null) =>
  CANVAS_TOOLS[tool].styleGroup === group ||
  (selected !== null && styleGroupOf(selected) === group);

export const textStylingActive = (tool: ToolId, selected: Annot | null) =>
  styling('text', tool, selected);

export const shapeStylingActive = (tool: ToolId, selected: Annot | null) =>
  styling('shape', tool, selected);

export function chooseTool(tool: ToolId): void {
  const store = useAnnotStore.getState();
  store.setPresetDraft(null);
  store.setTool(tool);
}

function hide(list: readonly string[]): void {
  useAppStore.getState().setHiddenTools(list);
  if (list.includes(useAnnotStore.getState().tool)) useAnnotStore.getState().setTool('select');
}

export function toggleToolHidden(id: ToolId): void {
  const hidden = useAppStore.getState().hiddenTools;
  hide(hidden.includes(id) ? hidden.filter((t) => t !== id) : [...hidden, id]);
}

export function applyToolSet(hidden: readonly ToolId[]): void {
  hide(hidden);
}

/**
 * Restyles a selected text box or leader, then lets typing go on in its open
 * editor; `continuing` joins the change to the undo step taken before it.
 */
export function applyTextStyle(patch: Partial<Annot>, continuing = false): void {
  const target = selectedMarkup();
  if (target && styleGroupOf(target.annot) === 'text') {
    const store = useAnnotStore.getState();
    if (!continuing) store.checkpoint(target.tabId);
    store.updateAnnot(target.tabId, target.annot.id, patch);
  }
  requestAnimationFrame(() => {
    document.querySelector<HTMLElement>(`[${TEXT_EDITOR_ATTR}]`)?.focus();
  });
}

/** `continuing`: a later point of one drag in the colour picker, which stays one undo step. */
export function pickMarkupColor(color: string, continuing = false): void {
  const store = useAnnotStore.getState();
  const target = selectedMarkup();
  if (textStylingActive(store.tool, target?.annot ?? null)) {
    store.setTextColor(color);
    applyTextStyle({ color }, continuing);
  } else if (CANVAS_TOOLS[store.tool].textMarkup?.highlight) {
    store.setHighlightColor(color);
  } else {
    store.setColor(color);
  }
}

export function applyShapeStyle(style: ShapeStyle): void {
  const store = useAnnotStore.getState();
  store.setShapeStyle(style);
  const target = selectedMarkup();
  if (!target || styleGroupOf(target.annot) !== 'shape') return;
  // The shape group is the boxes and circles.
  const annot = target.annot as ShapeAnnot;
  const rest = { ...annot };
  delete rest.fill;
  store.checkpoint(target.tabId);
  store.replaceAnnot(target.tabId, {
    ...rest,
    ...(style === 'outline' ? {} : { fill: annot.color }),
    fillOpacity: style === 'both' ? 0.25 : 1,
    strokeWidth:
      style === 'fill' ? 0 : annot.strokeWidth > 0 ? annot.strokeWidth : store.strokeWidth,
  });
}
