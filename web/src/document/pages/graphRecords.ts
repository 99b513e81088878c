// Comparing and copying page graphs: plain records, so the registry and the
// edit history use them without loading the PDF library.

import type { CropBox, GraphPage } from '../../stores/types';

function sameCrop(a: CropBox | undefined, b: CropBox | undefined): boolean {
  if (!a || !b) return a === b;
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

export function sameGraph(a: readonly GraphPage[], b: readonly GraphPage[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (page, i) =>
        page.id === b[i]!.id && page.rotation === b[i]!.rotation && sameCrop(page.crop, b[i]!.crop),
    )
  );
}

export const copyGraph = (graph: readonly GraphPage[]): GraphPage[] =>
  graph.map((page) => ({ ...page }));
