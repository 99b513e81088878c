// The features that draw over the pages, given their places in the page views.

import { FormBuilderLayer } from '../canvas/forms/FormBuilderOverlay';
import { PageMarkupOverlay } from '../canvas/PageMarkupOverlay';
import { SearchHighlights } from '../find/SearchHighlights';
import { SignFieldLayer } from '../panels/signatures/SignFieldLayer';
import { SheetLinkLayer } from '../sheets/SheetLinkLayer';
import { getLayerConfig } from '../sidebar/layers';
import { registerLayerVisibility, registerPageLayer } from '../viewer/pageLayers';

export function registerPageLayers(): void {
  registerPageLayer('searchHighlights', SearchHighlights);
  registerPageLayer('sheetLinks', SheetLinkLayer);
  // Until the form-fill layer takes its place, the slot holds the sign buttons of signature fields.
  registerPageLayer('formFill', SignFieldLayer);
  registerPageLayer('markupOverlay', PageMarkupOverlay);
  registerPageLayer('formBuilder', FormBuilderLayer);
  registerLayerVisibility(getLayerConfig);
}
