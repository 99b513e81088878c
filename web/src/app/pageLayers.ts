// The features that draw over the pages, given their places in the page views.

import { FormBuilderLayer } from '../canvas/forms/FormBuilderOverlay';
import { PageMarkupOverlay } from '../canvas/PageMarkupOverlay';
import { FormFillLayer } from '../fill/FormFillLayer';
import { SearchHighlights } from '../find/SearchHighlights';
import { SheetLinkLayer } from '../sheets/SheetLinkLayer';
import { getLayerConfig } from '../sidebar/layers';
import { registerLayerVisibility, registerPageLayer } from '../viewer/pageLayers';

export function registerPageLayers(): void {
  registerPageLayer('searchHighlights', SearchHighlights);
  registerPageLayer('sheetLinks', SheetLinkLayer);
  registerPageLayer('formFill', FormFillLayer);
  registerPageLayer('markupOverlay', PageMarkupOverlay);
  registerPageLayer('formBuilder', FormBuilderLayer);
  registerLayerVisibility(getLayerConfig);
}
