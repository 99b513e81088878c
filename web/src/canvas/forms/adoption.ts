// The page's own form widgets taken over as formfield markups, so they can be
// moved and edited like built ones. A widget is taken once: one whose name a
// field of the page already carries, or that the tab took before (and the
// user has deleted since), is left alone.

import type { FormWidget } from '../../document/forms/formWidgets';
import { fieldNameOf, type FormFieldAnnot, type Signer } from '../../markup';
import { formFieldFromWidget } from './fieldFactories';

/**
 * The markups standing for the page's widgets not yet adopted. Read-only
 * widgets are not the user's to edit, and radio groups stay the document's
 * own, so their buttons and export values are never laid out anew.
 */
export function widgetsToAdopt(
  widgets: readonly FormWidget[],
  pageFields: readonly FormFieldAnnot[],
  page: number,
  signer: Signer,
  taken: readonly string[] = [],
): FormFieldAnnot[] {
  const inUse = new Set<string>(taken);
  for (const field of pageFields) {
    for (const name of [field.name, fieldNameOf(field), field.nativeName])
      if (name) inUse.add(name);
  }
  const adopted: FormFieldAnnot[] = [];
  for (const widget of widgets) {
    if (widget.readOnly || widget.kind === 'radio' || inUse.has(widget.name)) continue;
    inUse.add(widget.name);
    adopted.push(formFieldFromWidget(widget, page, signer));
  }
  return adopted;
}
