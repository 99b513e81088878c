import { memo, useEffect, useState } from 'react';
import { usePointerRoute } from './pointerRoutes';
import { useDocStore } from '../stores/docStore';
import { openExternalUrl } from '../updates/externalLinks';
import type { PageRender } from './pageLayers';
import { getPageLinks, type PageLink } from './pageLinks';

interface LinkLayerProps {
  tabId: string;
  pageNumber: number;
  scale: number;
  rendered: PageRender | null;
}

const NO_LINKS: PageLink[] = [];

/** The page's own links as buttons; only with the select tool, so other tools draw over them. */
export const LinkLayer = memo(function LinkLayer({
  tabId,
  pageNumber,
  scale,
  rendered,
}: LinkLayerProps) {
  const selecting = usePointerRoute() === 'select';
  // Read again at every version: a link's target page moves with the pages before it.
  const version = useDocStore((state) => state.docs[tabId]?.version ?? 0);
  const [links, setLinks] = useState<PageLink[]>(NO_LINKS);
  // Read once the page is drawn: pages a fast scroll passes ask the worker for nothing.
  const drawn = rendered !== null;

  useEffect(() => {
    if (!drawn) return;
    let current = true;
    void getPageLinks(tabId, version, pageNumber).then((found) => {
      if (current) setLinks(found.length > 0 ? found : NO_LINKS);
    });
    return () => {
      current = false;
    };
  }, [tabId, version, pageNumber, drawn]);

  if (!selecting || links.length === 0) return null;
  return (
    <div className="link-layer pointer-events-none absolute inset-0 z-[2]">
      {links.map((link, i) => (
        <button
          key={i}
          type="button"
          title={link.url ?? `Go to page ${link.target}`}
          className="pointer-events-auto absolute cursor-pointer rounded-[2px] hover:bg-ink/5"
          style={{
            left: link.x * scale,
            top: link.y * scale,
            width: link.w * scale,
            height: link.h * scale,
          }}
          onClick={() => {
            if (link.url !== undefined) void openExternalUrl(link.url);
            else if (link.target !== undefined)
              useDocStore.getState().requestScroll(tabId, link.target);
          }}
        />
      ))}
    </div>
  );
});
