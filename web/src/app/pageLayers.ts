// The features that draw over the pages, given their places in the page views.
// The editing layers load with the first document (or while the start page
// shows), not with the first screen.

import type { ComponentType } from 'react';
import { SearchHighlights } from '../find/SearchHighlights';
import { SheetLinkLayer } from '../sheets/SheetLinkLayer';
import { getLayerConfig } from '../sidebar/layers';
import { preloadable } from '../ui/preloadable';
import {
  registerLayerVisibility,
  registerPageLayer,
  type PageLayerProps,
} from '../viewer/pageLayers';

type LayerModule = () => Promise<ComponentType<PageLayerProps>>;

const EDITING_LAYERS = {
  formFill: preloadable(() => import('../fill/FormFillLayer').then((m) => m.FormFillLayer)),
  markupOverlay: preloadable(() =>
    import('../canvas/PageMarkupOverlay').then((m) => m.PageMarkupOverlay),
  ),
  formBuilder: preloadable(() =>
    import('../canvas/forms/FormBuilderOverlay').then((m) => m.FormBuilderLayer),
  ),
} satisfies Record<string, { Component: ComponentType<PageLayerProps>; preload: LayerModule }>;

export function registerPageLayers(): void {
  registerPageLayer('searchHighlights', SearchHighlights);
  registerPageLayer('sheetLinks', SheetLinkLayer);
  for (const [id, layer] of Object.entries(EDITING_LAYERS)) {
    registerPageLayer(id as keyof typeof EDITING_LAYERS, layer.Component);
  }
  registerLayerVisibility(getLayerConfig);
}

/** Loads the editing layers' code ahead of the first document. */
export function warmUpPageLayers(): Promise<unknown> {
  return Promise.all(Object.values(EDITING_LAYERS).map((layer) => layer.preload()));
}
