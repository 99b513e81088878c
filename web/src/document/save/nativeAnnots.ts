// Each markup also goes into the file as a Stamp annotation whose appearance
// is the markup drawn exactly as flattening draws it, so every viewer shows
// it. Its NM names the markup, so the next save or open can find it again.

import {
  type PDFArray,
  PDFContentStream,
  PDFHexString,
  PDFName,
  type PDFDocument,
  PDFPage,
  type PDFRef,
} from '@cantoo/pdf-lib';
import { embedFonts } from '../../fonts/embedFonts';
import {
  byPage,
  drawAnnotPdf,
  drawingBounds,
  labelScale,
  type Annot,
  type Box,
} from '../../markup';
import { embedImages } from './draw';
import { pagePainter } from './pdfPainter';
import { pageFrame, toPdfPoint, type PageFrame } from './pdfSpace';
import { NATIVE_NM_PREFIX } from './sidecar';

const MIN_MARGIN = 4;

/** The box the markup's appearance covers, in markup coordinates. */
export function appearanceBounds(annot: Annot, u: number): Box {
  const box = drawingBounds(annot, u);
  const stroke = 'strokeWidth' in annot ? annot.strokeWidth : 0;
  const m = Math.max(MIN_MARGIN, 2 * stroke);
  return { x: box.x - m, y: box.y - m, w: box.w + 2 * m, h: box.h + 2 * m };
}

interface Extent {
  left: number;
  bottom: number;
  right: number;
  top: number;
}

const NEWLINE = 0x0a;

function pdfExtent(frame: PageFrame, { x, y, w, h }: Box): Extent {
  const corners = [
    toPdfPoint(frame, x, y),
    toPdfPoint(frame, x + w, y),
    toPdfPoint(frame, x, y + h),
    toPdfPoint(frame, x + w, y + h),
  ];
  const xs = corners.map(([px]) => px);
  const ys = corners.map(([, py]) => py);
  return {
    left: Math.min(...xs),
    bottom: Math.min(...ys),
    right: Math.max(...xs),
    top: Math.max(...ys),
  };
}

// Most appearances are a few hundred bytes, where deflating each costs more time than the room it saves.
const DEFLATED_FROM = 2048;

/**
 * One page outside the page tree that every appearance is drawn on in turn: adding and removing a page there walks
 * the whole tree each time, and a page made per markup cost more than its drawing. Only its media box matters to
 * the painter, which places everything by the frame of the page the markup belongs to.
 */
class AppearanceSheet {
  private readonly doc: PDFDocument;
  private readonly sheet: PDFPage;

  constructor(doc: PDFDocument) {
    this.doc = doc;
    this.sheet = PDFPage.create(doc);
    // Settled before its contents are first set, so that settling does not wrap them in streams of its own.
    this.sheet.node.normalize();
  }

  /** Takes the media box of the page whose markups are drawn next. */
  showPage(page: PDFPage): void {
    const media = page.getMediaBox();
    this.sheet.setMediaBox(media.x, media.y, media.width, media.height);
  }

  /**
   * What `draw` paints, with the resources it used, as a form of the rectangle; null when it painted nothing. The
   * sheet starts each drawing with resources and a content stream of its own, as a new page would.
   */
  appearance(rect: Extent, draw: (sheet: PDFPage) => boolean): PDFRef | null {
    const { context } = this.doc;
    const { node } = this.sheet;
    const Resources = context.obj({ Font: {}, XObject: {}, ExtGState: {} });
    node.set(PDFName.of('Resources'), Resources);
    node.set(PDFName.of('Contents'), context.obj([]));
    // Starts the sheet's drawing in a new content stream, the only one its contents list.
    this.sheet.resetPosition();
    const [streamRef] = (node.Contents() as PDFArray).asArray() as [PDFRef];
    const stream = context.lookup(streamRef);
    try {
      if (!draw(this.sheet) || !(stream instanceof PDFContentStream)) return null;
      const drawn = stream.getUnencodedContents();
      const contents = new Uint8Array(drawn.length + 1);
      contents.set(drawn);
      contents[drawn.length] = NEWLINE;
      const { left, bottom, right, top } = rect;
      const dict = {
        Type: 'XObject',
        Subtype: 'Form',
        FormType: 1,
        BBox: [left, bottom, right, top],
        Matrix: [1, 0, 0, 1, -left, -bottom],
        Resources,
      };
      return context.register(
        contents.length < DEFLATED_FROM
          ? context.stream(contents, dict)
          : context.flateStream(contents, dict),
      );
    } finally {
      context.delete(streamRef);
    }
  }

  /** Takes the sheet out of the document. */
  discard(): void {
    this.doc.context.delete(this.sheet.ref);
  }
}

export async function writeNativeAnnots(doc: PDFDocument, annots: readonly Annot[]): Promise<void> {
  const fonts = await embedFonts(doc, annots);
  const images = await embedImages(doc, annots);
  const pages = doc.getPages();
  const sheet = new AppearanceSheet(doc);
  try {
    for (const [number, pageAnnots] of byPage(annots, (annot) => annot)) {
      const page = pages[number - 1];
      if (!page) continue;
      const frame = pageFrame(page);
      const media = page.getMediaBox();
      const u = labelScale(media.width, media.height);
      sheet.showPage(page);
      for (const annot of pageAnnots) {
        try {
          const rect = pdfExtent(frame, appearanceBounds(annot, u));
          const appearance = sheet.appearance(rect, (drawOn) => {
            const painter = pagePainter(drawOn, { fonts, annots, images }, frame);
            drawAnnotPdf(annot, painter);
            return painter.drawn > 0;
          });
          if (!appearance) continue;
          const dict = doc.context.obj({
            Type: 'Annot',
            Subtype: 'Stamp',
            Rect: [rect.left, rect.bottom, rect.right, rect.top],
            F: 4,
            AP: { N: appearance },
          });
          dict.set(PDFName.of('NM'), PDFHexString.fromText(NATIVE_NM_PREFIX + annot.id));
          page.node.addAnnot(doc.context.register(dict));
        } catch (error) {
          console.error('Could not write native annotation', annot.id, annot.type, error);
        }
      }
    }
  } finally {
    sheet.discard();
  }
}
