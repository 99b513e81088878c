// The input boxes and checkbox squares printed on a page, found in its
// operator list (never in its pixels), so fields can be dropped into them.
// A page is read once per document version.

import { pdfjs } from '../../document/pdf';
import { forgetWithDoc, getPdf } from '../../document/registry';
import type { Box } from '../../markup';

/** The renderer's operator codes that matter here. */
const OP_SAVE = 10;
const OP_RESTORE = 11;
const OP_TRANSFORM = 12;
const OP_CONSTRUCT_PATH = 91;

const MAX_PATH_ELEMENTS = 8;
const PAGE_SLACK = 2;
const DUPLICATE_SLACK = 2;

/** Numbers each path element code takes; curves and closes as marked. */
const ELEMENTS: Record<number, { args: number; curved?: boolean; closed?: boolean }> = {
  0: { args: 2 },
  1: { args: 2 },
  2: { args: 6, curved: true },
  3: { args: 4, curved: true },
  4: { args: 0, closed: true },
  5: { args: 4, closed: true },
};

type Matrix = [number, number, number, number, number, number];
const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

export interface OperatorList {
  fnArray: ArrayLike<number>;
  argsArray: ArrayLike<unknown>;
}

export interface PageViewport {
  width: number;
  height: number;
  convertToViewportPoint(x: number, y: number): number[];
}

const inputSized = (b: Box) => b.w >= 28 && b.w <= 540 && b.h >= 9 && b.h <= 140;
const squareSized = (b: Box) =>
  b.w >= 8 && b.w <= 28 && b.h >= 8 && b.h <= 28 && b.w / b.h > 0.8 && b.w / b.h < 1.25;

function multiply(m: Matrix, t: ArrayLike<number>): Matrix {
  const [a, b, c, d, e, f] = [t[0]!, t[1]!, t[2]!, t[3]!, t[4]!, t[5]!];
  return [
    m[0] * a + m[2] * b,
    m[1] * a + m[3] * b,
    m[0] * c + m[2] * d,
    m[1] * c + m[3] * d,
    m[0] * e + m[2] * f + m[4],
    m[1] * e + m[3] * f + m[5],
  ];
}

const isNumbers = (value: unknown): value is ArrayLike<number> =>
  ArrayBuffer.isView(value) || (Array.isArray(value) && typeof value[0] === 'number');

/** The path's runs of element codes: one run, or a list of runs (typed arrays in recent renderers). */
function pathRuns(data: unknown): ArrayLike<number>[] {
  if (isNumbers(data)) return [data];
  if (Array.isArray(data)) return data.filter(isNumbers);
  return [];
}

/** Whether the path is one closed, straight-edged figure of few elements. */
function boxLike(data: unknown): boolean {
  let count = 0;
  let closed = false;
  for (const run of pathRuns(data)) {
    for (let i = 0; i < run.length;) {
      const element = ELEMENTS[run[i]!];
      if (!element || element.curved) return false;
      closed ||= Boolean(element.closed);
      count++;
      i += 1 + element.args;
    }
  }
  return closed && count > 0 && count <= MAX_PATH_ELEMENTS;
}

const near = (a: Box, b: Box) =>
  Math.abs(a.x - b.x) < DUPLICATE_SLACK &&
  Math.abs(a.y - b.y) < DUPLICATE_SLACK &&
  Math.abs(a.w - b.w) < DUPLICATE_SLACK &&
  Math.abs(a.h - b.h) < DUPLICATE_SLACK;

/** The page's drawn rectangles of input-box or checkbox size, top to bottom, then left to right. */
export function findPrintedBoxes(list: OperatorList, viewport: PageViewport): Box[] {
  const boxes: Box[] = [];
  const saved: Matrix[] = [];
  let m: Matrix = IDENTITY;
  const toPage = (x: number, y: number) => {
    const [px, py] = viewport.convertToViewportPoint(
      m[0] * x + m[2] * y + m[4],
      m[1] * x + m[3] * y + m[5],
    );
    return [px!, py!] as const;
  };
  for (let i = 0; i < list.fnArray.length; i++) {
    const fn = list.fnArray[i];
    const args = list.argsArray[i] as unknown[] | null;
    if (fn === OP_SAVE) saved.push(m);
    else if (fn === OP_RESTORE) m = saved.pop() ?? IDENTITY;
    else if (fn === OP_TRANSFORM && args && args.length >= 6) m = multiply(m, args as number[]);
    else if (fn === OP_CONSTRUCT_PATH && args) {
      const data = args[1];
      const bbox = args[2] as ArrayLike<number> | null | undefined;
      if (!data || !bbox || bbox.length < 4 || !boxLike(data)) continue;
      const [ax, ay] = toPage(bbox[0]!, bbox[1]!);
      const [bx, by] = toPage(bbox[2]!, bbox[3]!);
      const box = {
        x: Math.min(ax, bx),
        y: Math.min(ay, by),
        w: Math.abs(bx - ax),
        h: Math.abs(by - ay),
      };
      if (!inputSized(box) && !squareSized(box)) continue;
      if (box.x < -PAGE_SLACK || box.y < -PAGE_SLACK) continue;
      if (box.x + box.w > viewport.width + PAGE_SLACK) continue;
      if (box.y + box.h > viewport.height + PAGE_SLACK) continue;
      if (boxes.some((other) => near(other, box))) continue;
      boxes.push(box);
    }
  }
  return boxes.sort((a, b) => a.y - b.y || a.x - b.x);
}

/** The box of least area holding the point, edges included; the first of equals wins. */
export function smallestBoxAt(boxes: readonly Box[], x: number, y: number): Box | null {
  let best: Box | null = null;
  for (const box of boxes) {
    if (x < box.x || x > box.x + box.w || y < box.y || y > box.y + box.h) continue;
    if (!best || box.w * box.h < best.w * best.h) best = box;
  }
  return best;
}

const printedBoxCache = new Map<string, { pictureKey: string; boxes: Box[] }>();
forgetWithDoc((tabId) => {
  for (const key of printedBoxCache.keys())
    if (key.startsWith(`${tabId}:`)) printedBoxCache.delete(key);
});

/** The page's printed boxes, read once for each thing the page shows (its `pagePictureKey`). */
export async function detectPrintedBoxes(
  tabId: string,
  pageNumber: number,
  pictureKey: string,
): Promise<Box[]> {
  const key = `${tabId}:${pageNumber}`;
  const cached = printedBoxCache.get(key);
  if (cached?.pictureKey === pictureKey) return cached.boxes;
  const pdf = getPdf(tabId);
  if (!pdf) return [];
  const page = await pdf.getPage(pageNumber);
  const viewport = page.getViewport({ scale: 1 });
  // The page's own content only: widget appearances come with their own
  // matrices, which the walk does not follow, and form widgets are read apart.
  const list = await page.getOperatorList({ annotationMode: pdfjs().AnnotationMode.DISABLE });
  const boxes = findPrintedBoxes(list, viewport);
  printedBoxCache.set(key, { pictureKey, boxes });
  return boxes;
}
