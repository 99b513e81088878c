// The markups of one page over the page view: drawn, not editable, and
// transparent to the pointer so text, links and form inputs stay usable.

import { memo, useMemo } from 'react';
import { labelScale, type Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { MarkupRenderer } from './MarkupRenderer';

const NO_ANNOTS: Annot[] = [];

export interface PageMarkupsProps {
  tabId: string;
  pageNumber: number;
  /** The page's displayed size in points. */
  pageW: number;
  pageH: number;
}

export const PageMarkups = memo(function PageMarkups(props: PageMarkupsProps) {
  const { tabId, pageNumber, pageW, pageH } = props;
  const all = useAnnotStore((state) => state.annots[tabId] ?? NO_ANNOTS);
  const annots = useMemo(() => all.filter((annot) => annot.page === pageNumber), [all, pageNumber]);
  if (annots.length === 0) return null;
  return (
    <svg
      className="page-markups pointer-events-none absolute inset-0 z-[3] h-full w-full"
      viewBox={`0 0 ${pageW} ${pageH}`}
      preserveAspectRatio="none"
      data-markup-count={annots.length}
    >
      <MarkupRenderer annots={annots} unit={labelScale(pageW, pageH)} />
    </svg>
  );
});
