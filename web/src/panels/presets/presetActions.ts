// What the site-preset panel does to the stores: a picked preset lends its
// style to the next markup and chooses the tool that draws it, and the legend
// of the page's labelled markups replaces any legend the page had.

import { legendEntries, legendSize, newAnnotId, type Annot, type PresetDraft } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useDocStore } from '../../stores/docStore';
import type { SitePreset } from '../../stores/libraries';

export const NO_LABELED_MARKUPS = 'No labeled markups on this page yet';

export const SITE_PRESET_COLORS = [
  '#e5484d',
  '#f76b15',
  '#ffc53d',
  '#46a758',
  '#3b82f6',
  '#a855f7',
  '#8a5a2b',
  '#111827',
] as const;

export function presetDraftOf(preset: SitePreset): PresetDraft {
  return {
    label: preset.label,
    color: preset.color,
    dashed: preset.kind === 'line',
    head: preset.kind === 'arrow',
    ...(preset.icon ? { icon: preset.icon } : {}),
  };
}

export function pickPreset(preset: SitePreset): void {
  const store = useAnnotStore.getState();
  store.setPresetDraft(presetDraftOf(preset));
  if (preset.icon === 'crane') {
    store.setTool('crane');
  } else if (preset.kind === 'callout') {
    store.setCalloutShape(preset.shape ?? 'circle');
    store.setTool('callout');
  } else {
    store.setTool('larrow');
  }
}

/** The page's markups without its legends, then the new legend last; null with nothing labelled. */
export function withPageLegend(annots: readonly Annot[], page: number): Annot[] | null {
  const entries = legendEntries(annots, page);
  if (entries.length === 0) return null;
  const legend: Annot = {
    id: newAnnotId(),
    page,
    color: '#111827',
    opacity: 1,
    type: 'legend',
    x: 24,
    y: 24,
    ...legendSize(entries),
    entries,
  };
  return [...annots.filter((annot) => annot.type !== 'legend' || annot.page !== page), legend];
}

/** True when a legend was added (the panel then closes). */
export function addLegendToCurrentPage(): boolean {
  const app = useAppStore.getState();
  const tabId = app.activeTabId;
  if (!tabId) return false;
  const page = useDocStore.getState().docs[tabId]?.currentPage ?? 1;
  const store = useAnnotStore.getState();
  const next = withPageLegend(store.annots[tabId] ?? [], page);
  if (!next) {
    app.showToast(NO_LABELED_MARKUPS);
    return false;
  }
  store.bulkReplace(tabId, next);
  return true;
}
