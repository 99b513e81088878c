import { memo, useEffect, useState } from 'react';
import { usePointerRoute } from '../viewer/pointerRoutes';
import { useDocStore } from '../stores/docStore';
import { getSheetIndex, type SheetLink } from './sheetIndex';

interface SheetLinkLayerProps {
  tabId: string;
  pageNumber: number;
  scale: number;
}

const NO_LINKS: SheetLink[] = [];

/** Mentions of other sheets on this page, as buttons to those sheets; only with the select tool. */
export const SheetLinkLayer = memo(function SheetLinkLayer({
  tabId,
  pageNumber,
  scale,
}: SheetLinkLayerProps) {
  const selecting = usePointerRoute() === 'select';
  // The index is the whole document's: any new version reads it again.
  const version = useDocStore((state) => state.docs[tabId]?.version ?? 0);
  const pageCount = useDocStore((state) => state.docs[tabId]?.pageSizes.length ?? 0);
  const [shown, setShown] = useState<{ key: string; links: SheetLink[] } | null>(null);
  const key = `${tabId}|${version}|${pageNumber}`;

  useEffect(() => {
    if (pageCount === 0) return;
    let current = true;
    void getSheetIndex(tabId, version, pageCount).then((index) => {
      if (current) setShown({ key, links: index.links[pageNumber] ?? NO_LINKS });
    });
    return () => {
      current = false;
    };
  }, [tabId, version, pageNumber, pageCount, key]);

  // Links of an earlier page, version or tab are never shown while the new ones are read.
  const links = shown?.key === key ? shown.links : NO_LINKS;
  if (!selecting || links.length === 0) return null;
  return (
    <div className="sheet-link-layer pointer-events-none absolute inset-0 z-[2]">
      {links.map((link, i) => (
        <button
          key={i}
          type="button"
          title={`Go to sheet ${link.key} (p. ${link.target})`}
          className="pointer-events-auto absolute cursor-pointer rounded-[2px] border-b-2 border-accent/60 hover:bg-accent/15"
          style={{
            left: (link.x - 2) * scale,
            top: (link.y - 2) * scale,
            width: (link.w + 4) * scale,
            height: (link.h + 4) * scale,
          }}
          onClick={() => useDocStore.getState().requestScroll(tabId, link.target)}
        />
      ))}
    </div>
  );
});
