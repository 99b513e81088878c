// Small PDFs made by the tests themselves.

import {
  degrees,
  drawObject,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFString,
  popGraphicsState,
  pushGraphicsState,
  scale,
  type PDFPage,
  type PDFRef,
} from '@cantoo/pdf-lib';

export interface FixtureOptions {
  /** Page sizes in points; one 612 × 792 page by default. */
  pages?: [number, number][];
  /** Text drawn on each page (the page number is appended). */
  text?: string;
  /** Rotation of the first page. */
  rotateFirst?: number;
  keywords?: string;
  userPassword?: string;
}

export async function makePdf(options: FixtureOptions = {}): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  (options.pages ?? [[612, 792]]).forEach((size, i) => {
    const page = doc.addPage(size);
    if (options.text !== undefined) page.drawText(`${options.text} ${i + 1}`, { x: 20, y: 20 });
  });
  if (options.rotateFirst) doc.getPage(0).setRotation(degrees(options.rotateFirst));
  if (options.keywords !== undefined) doc.setKeywords([options.keywords]);
  if (options.userPassword !== undefined) {
    doc.encrypt({ userPassword: options.userPassword, ownerPassword: 'owner' });
  }
  return doc.save();
}

/**
 * Two pages under an intermediate page-tree node that holds page 1's
 * resources (its font), as other writers produce: page 1 only has its font
 * through inheritance.
 */
export async function makeInheritedResourcesPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.addPage([612, 792]).drawText('Inherited font text', { x: 20, y: 700 });
  doc.addPage([612, 792]);
  const { context } = doc;
  const rootRef = doc.catalog.get(PDFName.of('Pages')) as PDFRef;
  const [first, second] = doc.getPages();
  const resources = first!.node.get(PDFName.of('Resources'))!;
  first!.node.delete(PDFName.of('Resources'));
  const middle = context.obj({
    Type: 'Pages',
    Kids: [first!.ref, second!.ref],
    Count: 2,
    Parent: rootRef,
  });
  middle.set(PDFName.of('Resources'), resources);
  const middleRef = context.register(middle);
  first!.node.set(PDFName.of('Parent'), middleRef);
  second!.node.set(PDFName.of('Parent'), middleRef);
  const root = context.lookup(rootRef, PDFDict);
  root.set(PDFName.of('Kids'), context.obj([middleRef]));
  return doc.save({ useObjectStreams: false });
}

/** A Letter page with one text field, "name", filled with "As sent". */
export async function makeFormPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([612, 792]);
  const field = doc.getForm().createTextField('name');
  field.addToPage(page, { x: 50, y: 700, width: 200, height: 20 });
  field.setText('As sent');
  return doc.save();
}

export interface OutlineEntry {
  title: string;
  /** Page number from 1 for an explicit destination. */
  page?: number;
  url?: string;
  /** A named destination (which the document need not define). */
  named?: string;
  children?: OutlineEntry[];
}

/** Gives the document an outline of the entries. */
export function addOutline(doc: PDFDocument, entries: OutlineEntry[]): void {
  const { context } = doc;
  // Writes one level under `parent` and links the parent to its first and last entries.
  const addLevel = (items: OutlineEntry[], parent: PDFRef, parentDict: PDFDict): void => {
    const refs = items.map(() => context.nextRef());
    items.forEach((item, i) => {
      const dict = context.obj({ Title: PDFString.of(item.title), Parent: parent });
      if (i > 0) dict.set(PDFName.of('Prev'), refs[i - 1]!);
      if (i < items.length - 1) dict.set(PDFName.of('Next'), refs[i + 1]!);
      if (item.page !== undefined) {
        dict.set(
          PDFName.of('Dest'),
          context.obj([doc.getPage(item.page - 1).ref, PDFName.of('Fit')]),
        );
      } else if (item.named !== undefined) {
        dict.set(PDFName.of('Dest'), PDFString.of(item.named));
      } else if (item.url !== undefined) {
        dict.set(PDFName.of('A'), context.obj({ S: 'URI', URI: PDFString.of(item.url) }));
      }
      addLevel(item.children ?? [], refs[i]!, dict);
      context.assign(refs[i]!, dict);
    });
    if (refs.length === 0) return;
    parentDict.set(PDFName.of('First'), refs[0]!);
    parentDict.set(PDFName.of('Last'), refs[refs.length - 1]!);
    parentDict.set(PDFName.of('Count'), context.obj(refs.length));
  };
  const root = context.obj({ Type: 'Outlines' });
  const rootRef = context.register(root);
  addLevel(entries, rootRef, root);
  doc.catalog.set(PDFName.of('Outlines'), rootRef);
}

/**
 * Gives the document optional-content groups. `order` lists them for display
 * by index, a nested list [label, ...indices] standing for a labelled sub-list;
 * by default they are listed in the given order.
 */
export function addLayers(
  doc: PDFDocument,
  layers: { name: string; on: boolean }[],
  order?: (number | [string, ...number[]])[],
): PDFRef[] {
  const { context } = doc;
  const refs = layers.map(({ name }) =>
    context.register(context.obj({ Type: 'OCG', Name: PDFString.of(name) })),
  );
  const displayOrder = (order ?? layers.map((_, i) => i)).map((entry) =>
    typeof entry === 'number'
      ? refs[entry]!
      : context.obj([PDFString.of(entry[0]), ...entry.slice(1).map((i) => refs[i as number]!)]),
  );
  const off = refs.filter((_, i) => !layers[i]!.on);
  doc.catalog.set(
    PDFName.of('OCProperties'),
    context.obj({ OCGs: refs, D: { Order: displayOrder, OFF: off } }),
  );
  return refs;
}

/** A 1 × 1 grey picture of the document, to draw on pages that should look scanned. */
export function greyPixel(doc: PDFDocument): PDFRef {
  return doc.context.register(
    doc.context.stream(new Uint8Array([128]), {
      Type: 'XObject',
      Subtype: 'Image',
      Width: 1,
      Height: 1,
      ColorSpace: 'DeviceGray',
      BitsPerComponent: 8,
    }),
  );
}

/** Draws the picture 100 pt square at the page's corner. */
export function drawPicture(page: PDFPage, picture: PDFRef): void {
  const name = page.node.newXObject('Im', picture);
  page.pushOperators(pushGraphicsState(), scale(100, 100), drawObject(name), popGraphicsState());
}
