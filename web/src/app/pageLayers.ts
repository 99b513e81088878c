// The features that draw over the pages, given their places in the page views.
// The editing layers load with the first document (or while the start page
// shows), not with the first screen.

import { lazy, type ComponentType } from 'react';
import { SearchHighlights } from '../find/SearchHighlights';
import { SheetLinkLayer } from '../sheets/SheetLinkLayer';
import { getLayerConfig } from '../sidebar/layers';
import {
  registerLayerVisibility,
  registerPageLayer,
  type PageLayerProps,
} from '../viewer/pageLayers';

type LayerModule = () => Promise<ComponentType<PageLayerProps>>;

const EDITING_LAYERS = {
  formFill: () => import('../fill/FormFillLayer').then((m) => m.FormFillLayer),
  markupOverlay: () => import('../canvas/PageMarkupOverlay').then((m) => m.PageMarkupOverlay),
  formBuilder: () => import('../canvas/forms/FormBuilderOverlay').then((m) => m.FormBuilderLayer),
} satisfies Record<string, LayerModule>;

export function registerPageLayers(): void {
  registerPageLayer('searchHighlights', SearchHighlights);
  registerPageLayer('sheetLinks', SheetLinkLayer);
  for (const [id, load] of Object.entries(EDITING_LAYERS)) {
    registerPageLayer(
      id as keyof typeof EDITING_LAYERS,
      lazy(async () => ({ default: await load() })),
    );
  }
  registerLayerVisibility(getLayerConfig);
}

/** Loads the editing layers' code ahead of the first document. */
export function warmUpPageLayers(): void {
  for (const load of Object.values(EDITING_LAYERS)) {
    load().catch((error: unknown) => console.warn('A page layer did not load', error));
  }
}
