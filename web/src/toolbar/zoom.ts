// The zoom rule the toolbar and the keyboard share, and the texts the status
// bar shows.

import type { DocViewState } from '../stores/docStore';
import { clampZoom } from '../viewer/layout';

export const ZOOM_PRESETS = [0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4] as const;

/**
 * One step in or out: ×1.25 for +1, ×0.8 otherwise, within the zoom range; null when
 * there is no step that way (out from a fit below the zoom floor would zoom in).
 */
export function zoomStep(scale: number, direction: number): number | null {
  const next = clampZoom(direction === 1 ? scale * 1.25 : scale * 0.8);
  return direction !== 1 && next > scale ? null : next;
}

export function percentLabel(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}

export interface ZoomOption {
  value: string;
  label: string;
}

/** The zoom select's value and options for a document's view state. */
export function zoomChoices(
  doc: Pick<DocViewState, 'zoomMode' | 'customScale' | 'effectiveScale'>,
): { value: string; options: ZoomOption[] } {
  const options: ZoomOption[] = [
    { value: 'fitWidth', label: 'Fit width' },
    { value: 'fitPage', label: 'Fit page' },
    ...ZOOM_PRESETS.map((scale) => ({ value: String(scale), label: percentLabel(scale) })),
  ];
  if (doc.zoomMode !== 'custom') return { value: doc.zoomMode, options };
  const value = String(doc.customScale);
  if (!(ZOOM_PRESETS as readonly number[]).includes(doc.customScale)) {
    options.push({ value, label: percentLabel(doc.effectiveScale) });
  }
  return { value, options };
}

export function formatFileSize(bytes: number): string {
  if (bytes <= 0) return '—';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** The page a typed page-field text asks for: its leading whole number within 1..pageCount, else null. */
export function pageFromField(text: string, pageCount: number): number | null {
  const match = /^\s*(\d+)/.exec(text);
  if (!match) return null;
  const page = Number(match[1]);
  return page >= 1 && page <= pageCount ? page : null;
}
