// The read-only drawing of a page's markups, in page points. The page view
// and the thumbnails lay it over their page; each markup kind says how it
// looks, this only turns that into elements.

import {
  createElement,
  memo,
  useSyncExternalStore,
  type ReactElement,
  type ReactNode,
} from 'react';
import { FONT_CSS, fontKeyOf } from '../fonts/fontTable';
import { measureTextWidth, onTextFacesChange, textFacesVersion } from '../fonts/measure';
import { drawAnnotSvg, readsPage, type Annot, type SvgContext, type SvgNode } from '../markup';

const fontCss = (family: string | undefined) => FONT_CSS[fontKeyOf(family) ?? 'helvetica'];

/** How the page is shown: its zoom, whether scale lines show, which markup is selected or labelled. */
export type ScreenView = Pick<SvgContext, 'scale' | 'showScale' | 'selectedId' | 'labelEditingId'>;

// A page drawn as a picture (a thumbnail): pills at their printed size, nothing selected.
const PLAIN_VIEW: ScreenView = {
  scale: 1,
  showScale: true,
  selectedId: null,
  labelEditingId: null,
};

/** What the kinds draw one page's markups with. */
export function svgContext(
  pageAnnots: readonly Annot[],
  unit: number,
  view: ScreenView = PLAIN_VIEW,
): SvgContext {
  return { pageAnnots, unit, ...view, fontCss, textWidth: measureTextWidth };
}

/** A drawn node as React elements. */
export function svgElement(node: SvgNode, key?: string | number): ReactElement {
  // Keyed by tag and rank among its tag: a part that comes and goes (a callout's
  // connector) leaves the others mounted, so a drag's captured pill stays.
  const seen = new Map<string, number>();
  const children: ReactNode[] = node.children.map((child) => {
    if (typeof child === 'string') return child;
    const rank = seen.get(child.tag) ?? 0;
    seen.set(child.tag, rank + 1);
    return svgElement(child, `${child.tag}${rank}`);
  });
  return createElement(node.tag, { ...node.attrs, style: node.style, key }, ...children);
}

interface MarkupElementProps {
  annot: Annot;
  pageAnnots: readonly Annot[];
  unit: number;
  /** The text faces' version: a face that has come may wrap a text otherwise. */
  faces: number;
}

// Drawn again only when its markup changed, or, for a kind that reads the
// page's other markups, when they did: a drag on a page of a thousand
// markups draws one of them per move, not all.
const MarkupElement = memo(
  function MarkupElement({ annot, pageAnnots, unit }: MarkupElementProps) {
    const node = drawAnnotSvg(annot, svgContext(pageAnnots, unit));
    return node ? svgElement(node) : null;
  },
  (a, b) =>
    a.annot === b.annot &&
    a.unit === b.unit &&
    a.faces === b.faces &&
    (a.pageAnnots === b.pageAnnots || !readsPage(b.annot)),
);

export interface MarkupRendererProps {
  /** The page's markups; later ones are drawn over earlier ones. */
  annots: readonly Annot[];
  /** The page's label size factor. */
  unit?: number;
}

/** One element per markup, in list order, for an SVG whose view box spans the page in points. */
export const MarkupRenderer = memo(function MarkupRenderer({
  annots,
  unit = 1,
}: MarkupRendererProps) {
  const faces = useSyncExternalStore(onTextFacesChange, textFacesVersion, textFacesVersion);
  return (
    <>
      {annots.map((annot) => (
        <MarkupElement key={annot.id} annot={annot} pageAnnots={annots} unit={unit} faces={faces} />
      ))}
    </>
  );
});
