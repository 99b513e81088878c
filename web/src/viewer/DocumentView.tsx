import { useRef } from 'react';
import { useAnnotStore } from '../stores/annotStore';
import { pagePictureKey, useDocStore } from '../stores/docStore';
import { pageLeft } from './layout';
import { PageView } from './PageView';
import { SnapTargets, useSnapTargets } from './SnapTargets';
import { usePageKeys } from './usePageKeys';
import { usePointerRouting } from './usePointerRouting';
import { useScrollAnchoring } from './useScrollAnchoring';
import { useToolSelectionGuard } from './useToolSelectionGuard';
import { usePageLayout, useViewSize, useZoomAt } from './useZoom';

/** The scrolling view of one tab's document: only the pages near the visible area are mounted. */
export function DocumentView({ tabId }: { tabId: string }) {
  // The version alone: the whole record changes on every scroll, with the current page.
  const version = useDocStore((state) => state.docs[tabId]?.version);
  const pageKeys = useDocStore((state) => state.docs[tabId]?.pageKeys);
  const tool = useAnnotStore((state) => state.tool);
  const viewRef = useRef<HTMLDivElement>(null);
  const size = useViewSize(viewRef);
  const { scale, layout, width } = usePageLayout(tabId, size);
  const { range, onScroll, holdPlace } = useScrollAnchoring(
    viewRef,
    tabId,
    layout,
    size.w > 0 && version !== undefined,
  );
  const zoomAt = useZoomAt(viewRef, tabId, layout, holdPlace);
  const pointer = usePointerRouting(viewRef, tool, tabId, zoomAt);
  useToolSelectionGuard(viewRef);
  usePageKeys(viewRef);
  const snapTargets = useSnapTargets(layout);

  if (version === undefined) return null;

  // No page before the view has its size: pages mounted at the stand-in scale
  // would each be laid out, read and then dropped for the real one.
  const last = size.w > 0 ? Math.min(range[1], layout.tops.length - 1) : -1;
  const pages = [];
  for (let i = range[0]; i <= last; i++) {
    pages.push(
      <PageView
        key={i}
        tabId={tabId}
        pageNumber={i + 1}
        scale={scale}
        cssWidth={layout.widths[i]!}
        cssHeight={layout.heights[i]!}
        top={layout.tops[i]!}
        left={pageLeft(layout.widths[i]!, width)}
        pictureKey={pagePictureKey({ version, pageKeys }, i + 1)}
      />,
    );
  }

  return (
    <div
      ref={viewRef}
      tabIndex={0}
      data-document-view={tabId}
      className="relative h-full w-full overflow-auto bg-surface-0 outline-none"
      style={{
        scrollSnapType: snapTargets.snapping && pointer.free ? 'y mandatory' : undefined,
        cursor: pointer.cursor,
      }}
      onScroll={onScroll}
      onPointerDown={pointer.onPointerDown}
      onPointerMove={pointer.onPointerMove}
      onPointerUp={pointer.onPointerUp}
    >
      <div className="relative" style={{ height: layout.totalHeight, width }}>
        <SnapTargets layout={layout} count={snapTargets.count} />
        {pages}
      </div>
      {pointer.overlay}
    </div>
  );
}
