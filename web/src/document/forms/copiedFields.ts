// Pages copied into a new document keep their widgets and the fields behind
// them, but the new document's form does not list those fields; other
// readers then do not treat them as form fields.

import {
  PDFArray,
  PDFDict,
  PDFHexString,
  PDFName,
  PDFRef,
  type PDFDocument,
  type PDFPage,
} from '@cantoo/pdf-lib';

/** The field at the top of a widget's hierarchy, as a reference; null when it has none. */
function topLevelField(doc: PDFDocument, widget: PDFDict, widgetRef: PDFRef): PDFRef | null {
  let fieldRef: PDFRef | null = null;
  const parent = widget.get(PDFName.of('Parent'));
  if (parent instanceof PDFRef) fieldRef = parent;
  else if (widget.has(PDFName.of('FT'))) fieldRef = widgetRef;
  if (!fieldRef) return null;

  // A field that is itself a kid is listed through its root.
  const seen = new Set<PDFRef>([fieldRef]);
  for (;;) {
    const field: PDFDict | undefined = doc.context.lookupMaybe(fieldRef, PDFDict);
    const up: unknown = field?.get(PDFName.of('Parent'));
    if (!(up instanceof PDFRef) || seen.has(up)) return fieldRef;
    seen.add(up);
    fieldRef = up;
  }
}

/** The top-level fields whose widgets sit on the pages, in page order. */
export function fieldsOnPages(doc: PDFDocument, pages: readonly PDFPage[]): PDFRef[] {
  const fields: PDFRef[] = [];
  for (const page of pages) {
    const annots = page.node.lookupMaybe(PDFName.of('Annots'), PDFArray);
    if (!annots) continue;
    for (let i = 0; i < annots.size(); i++) {
      const ref = annots.get(i);
      if (!(ref instanceof PDFRef)) continue;
      const widget = doc.context.lookupMaybe(ref, PDFDict);
      if (widget?.get(PDFName.of('Subtype')) !== PDFName.of('Widget')) continue;
      const field = topLevelField(doc, widget, ref);
      if (field && !fields.includes(field)) fields.push(field);
    }
  }
  return fields;
}

/**
 * Puts the top-level fields under one new parent field of the given name, so
 * that their full names begin with it and stay apart from like-named fields
 * of other copies; answers the parent.
 */
export function nestFields(doc: PDFDocument, fields: readonly PDFRef[], name: string): PDFRef {
  const parent = doc.context.register(
    doc.context.obj({ T: PDFHexString.fromText(name), Kids: [...fields] }),
  );
  for (const ref of fields) doc.context.lookup(ref, PDFDict).set(PDFName.of('Parent'), parent);
  return parent;
}

/** Lists in the document's form every field whose widgets sit on its pages. */
export function reattachCopiedFields(doc: PDFDocument): void {
  const fields = fieldsOnPages(doc, doc.getPages());
  if (fields.length === 0) return;

  const acroForm = doc.getForm().acroForm.dict;
  let list = acroForm.lookupMaybe(PDFName.of('Fields'), PDFArray);
  if (!list) {
    list = PDFArray.withContext(doc.context);
    acroForm.set(PDFName.of('Fields'), list);
  }
  const listed = new Set(list.asArray());
  for (const field of fields) if (!listed.has(field)) list.push(field);
}
