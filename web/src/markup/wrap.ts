// Word wrapping shared by the screen and the PDF writer: both measure with
// the same faces, so a text wraps to the same lines in both.

/** Width of a text at the size the caller wraps at. */
export type TextMeasure = (text: string) => number;

/**
 * Lines of a text wrapped to maxWidth: paragraphs at line breaks, words at
 * runs of white space; a word wider than the width stands alone, unbroken.
 * With keepSpaces the runs inside a line stay as typed (the screen shows
 * them); a run where the line breaks goes, as it does in the PDF.
 */
export function wrapLines(
  text: string,
  maxWidth: number,
  measure: TextMeasure,
  keepSpaces = false,
): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split('\n')) {
    const words = paragraph.split(/\s+/).filter((word) => word !== '');
    // The run before each word; the paragraph's opening run is kept as its indent.
    const gaps = keepSpaces ? (paragraph.match(/\s+/g) ?? []) : [];
    const opens = keepSpaces && /^\s/.test(paragraph);
    let line = opens ? gaps.shift()! : '';
    let fresh = true;
    for (const word of words) {
      const gap = fresh ? '' : (gaps.shift() ?? ' ');
      const candidate = `${line}${gap}${word}`;
      if (!fresh && measure(candidate) > maxWidth) {
        lines.push(line);
        line = word;
      } else {
        line = candidate;
      }
      fresh = false;
    }
    lines.push(line);
  }
  return lines;
}

/** The height a text box needs for its lines at line height 1.25, never under 1.6 lines. */
export function textBoxHeight(lineCount: number, fontSize: number): number {
  return Math.max(
    Math.ceil(1.6 * fontSize),
    Math.ceil(1.25 * fontSize * Math.max(1, lineCount) + 2),
  );
}
