// Each markup also goes into the file as a Stamp annotation whose appearance
// is the markup drawn exactly as flattening draws it, so every viewer shows
// it. Its NM names the markup, so the next save or open can find it again.

import {
  PDFContentStream,
  PDFHexString,
  PDFName,
  type PDFDocument,
  PDFPage,
  type PDFRef,
} from '@cantoo/pdf-lib';
import { embedFonts } from '../../fonts/embedFonts';
import { drawAnnotPdf, drawingBounds, labelScale, type Annot, type Box } from '../../markup';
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

const NEWLINE = Uint8Array.of(0x0a);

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

/**
 * A page shaped like `page` to draw one appearance on, outside the page tree: adding and removing a page there
 * walks the whole tree each time, which on a large set cost more than the drawing.
 */
function scratchPageLike(doc: PDFDocument, page: PDFPage, frame: PageFrame): PDFPage {
  const media = page.getMediaBox();
  const scratch = PDFPage.create(doc);
  scratch.setMediaBox(media.x, media.y, media.width, media.height);
  scratch.setCropBox(frame.box.x, frame.box.y, frame.box.width, frame.box.height);
  scratch.setRotation(page.getRotation());
  return scratch;
}

// Most appearances are a few hundred bytes, where deflating each costs more time than the room it saves.
const DEFLATED_FROM = 2048;

/** The scratch page's drawing as a form of the rectangle, as embedding the page makes it, copied now. */
function embedAppearance(doc: PDFDocument, scratch: PDFPage, rect: Extent): PDFRef {
  const { Contents, Resources } = scratch.node.normalizedEntries();
  const parts: Uint8Array[] = [];
  for (let i = 0; i < (Contents?.size() ?? 0); i++) {
    const stream = Contents!.lookup(i);
    // The scratch page holds only the streams its drawing made.
    if (stream instanceof PDFContentStream) parts.push(stream.getUnencodedContents(), NEWLINE);
  }
  const contents = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  parts.reduce((at, part) => (contents.set(part, at), at + part.length), 0);
  const { left, bottom, right, top } = rect;
  const dict = {
    Type: 'XObject',
    Subtype: 'Form',
    FormType: 1,
    BBox: [left, bottom, right, top],
    Matrix: [1, 0, 0, 1, -left, -bottom],
    Resources,
  };
  const { context } = doc;
  return context.register(
    contents.length < DEFLATED_FROM
      ? context.stream(contents, dict)
      : context.flateStream(contents, dict),
  );
}

export async function writeNativeAnnots(doc: PDFDocument, annots: readonly Annot[]): Promise<void> {
  const fonts = await embedFonts(doc, annots);
  const images = await embedImages(doc, annots);
  const pages = doc.getPages();
  for (const annot of annots) {
    const page = pages[annot.page - 1];
    if (!page) continue;
    try {
      const frame = pageFrame(page);
      const media = page.getMediaBox();
      const rect = pdfExtent(frame, appearanceBounds(annot, labelScale(media.width, media.height)));
      const scratch = scratchPageLike(doc, page, frame);
      let appearance: PDFRef | null = null;
      try {
        const painter = pagePainter(scratch, { fonts, annots, images }, frame);
        drawAnnotPdf(annot, painter);
        if (painter.drawn > 0) appearance = embedAppearance(doc, scratch, rect);
      } finally {
        doc.context.delete(scratch.ref);
      }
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
