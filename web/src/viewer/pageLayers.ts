// The layer slot of a page view: features register the layers they draw over
// a page, and the page stacks them in one declared order, so the viewer never
// imports the features that draw on it.

import type { ComponentType, RefObject } from 'react';
import type { PDFDocumentProxy } from '../document/pdf';

/** A completed render of the page: its count since mounting and its scale. */
export interface PageRender {
  tick: number;
  scale: number;
}

export interface PageLayerProps {
  tabId: string;
  pageNumber: number;
  /** CSS pixels per PDF point. */
  scale: number;
  /**
   * What the page shows (see `pagePictureKey`): what a layer reads of the
   * page itself is read again when this changes, not at every new version.
   */
  pictureKey: string;
  /** The page's displayed size in points. */
  pageW: number;
  pageH: number;
  /** The page's text layer, whose text nodes hold the page's text. */
  textLayer: RefObject<HTMLDivElement | null>;
  /** The last completed render; null before the first. */
  rendered: PageRender | null;
}

/**
 * From the bottom up: the layers under the text layer, so text stays
 * selectable over them, then those over it; the canvas is below them all.
 */
export const LAYERS_UNDER_TEXT = ['searchHighlights'] as const;
export const LAYERS_OVER_TEXT = [
  'links',
  'sheetLinks',
  'formFill',
  'markupOverlay',
  'formBuilder',
] as const;

export type PageLayerId = (typeof LAYERS_UNDER_TEXT)[number] | (typeof LAYERS_OVER_TEXT)[number];

type LayerConfig = Awaited<ReturnType<PDFDocumentProxy['getOptionalContentConfig']>>;

/** The optional-content configuration pages render with; null for the document's defaults. */
export type LayerVisibility = (tabId: string, version: number) => Promise<LayerConfig | null>;

const layers = new Map<PageLayerId, ComponentType<PageLayerProps>>();
let visibility: LayerVisibility = () => Promise.resolve(null);

export function registerPageLayer(id: PageLayerId, layer: ComponentType<PageLayerProps>): void {
  layers.set(id, layer);
}

export function registerLayerVisibility(source: LayerVisibility): void {
  visibility = source;
}

/** The registered layers of `order`, in that order, with their ids. */
export function pageLayers(
  order: readonly PageLayerId[],
): { id: PageLayerId; Layer: ComponentType<PageLayerProps> }[] {
  return order.flatMap((id) => {
    const Layer = layers.get(id);
    return Layer ? [{ id, Layer }] : [];
  });
}

export function layerVisibility(tabId: string, version: number): Promise<LayerConfig | null> {
  return visibility(tabId, version);
}
