// The text runs the PDF drawing of markups writes, each with its face: found
// by drawing them with a painter that keeps only their text, so that a writer
// knows which faces to read before it draws.

import { drawAnnotPdf, faceOfStyle, type Annot, type PdfPainter } from '../markup';
import type { TextRun } from './textFace';

const nothing = () => undefined;

export function textRunsOf(annots: readonly Annot[]): TextRun[] {
  const runs: TextRun[] = [];
  const painter: PdfPainter = {
    annots,
    u: 1,
    svgPoint: (x, y) => [x, y],
    rect: nothing,
    ellipse: nothing,
    line: nothing,
    svgPath: nothing,
    text: (text, _x, _y, style) => {
      // A stored markup may lack its text.
      if (typeof text === 'string') runs.push({ text, ...faceOfStyle(style) });
    },
    // Sizes only: a run is the same text at any size.
    textWidth: (text, style) => text.length * style.size * 0.5,
    image: () => false,
  };
  for (const annot of annots) {
    try {
      drawAnnotPdf(annot, painter);
    } catch {
      // A markup the writer cannot draw writes no text either.
    }
  }
  return runs;
}
