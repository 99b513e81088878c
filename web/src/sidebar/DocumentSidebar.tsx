import { Bookmark, Layers, LayoutGrid, MessageSquareText, type LucideIcon } from 'lucide-react';
import { useEffect, useState } from 'react';
import { ThumbnailList } from '../thumbnails/ThumbnailList';
import { useAppStore } from '../stores/appStore';
import { inFrameAfterNextPaint } from '../ui/afterPaint';
import { useDocStore } from '../stores/docStore';
import type { SidebarTab } from '../stores/types';
import { BookmarksPanel } from './BookmarksPanel';
import { CommentsPanel } from './CommentsPanel';
import { listComments, type CommentItem } from './comments';
import { LayersPanel } from './LayersPanel';
import { listLayers, type LayerItem } from './layers';
import { outlineFor, type OutlineNode } from './outline';
import { availableTabs, shownTab } from './tabs';
import { useVersionRead } from './useVersionRead';

const NO_NODES: OutlineNode[] = [];
const NO_LAYERS: LayerItem[] = [];
const NO_COMMENTS: CommentItem[] = [];

function tabButton(tab: SidebarTab, layers: number, comments: number): [LucideIcon, string] {
  switch (tab) {
    case 'pages':
      return [LayoutGrid, 'Pages'];
    case 'bookmarks':
      return [Bookmark, 'Bookmarks'];
    case 'layers':
      return [Layers, `Layers (${layers})`];
    case 'comments':
      return [MessageSquareText, `Comments (${comments})`];
  }
}

/** False until the frame that first shows the column has been painted. */
function usePaintedOnce(): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    let live = true;
    void inFrameAfterNextPaint().then(() => {
      if (live) setPainted(true);
    });
    return () => {
      live = false;
    };
  }, []);
  return painted;
}

/** The column left of the active document: pages, and the outline, layers and comments it has. */
export function DocumentSidebar({ tabId }: { tabId: string }) {
  const version = useDocStore((state) => state.docs[tabId]?.version ?? 0);
  const width = useAppStore((state) => state.sidebarWidth);
  const chosen = useAppStore((state) => state.sidebarTab);
  const outline = useVersionRead(outlineFor, tabId, version, NO_NODES);
  const layers = useVersionRead(listLayers, tabId, version, NO_LAYERS);
  const comments = useVersionRead(listComments, tabId, version, NO_COMMENTS);

  const available = availableTabs({
    outline: outline.length,
    layers: layers.length,
    comments: comments.length,
  });
  const shown = shownTab(chosen, available);
  // A new tab's column fills in a frame after the one that paints its pages:
  // mounted with them, the thumbnails held that frame as long again. The
  // column keeps its width meanwhile, so the view is laid out once.
  const filled = usePaintedOnce();

  return (
    <aside
      data-sidebar={shown}
      className="flex shrink-0 flex-col border-r border-edge bg-surface-1"
      style={{ width }}
    >
      {available.length > 1 && (
        <div className="flex h-9 shrink-0 border-b border-edge">
          {available.map((tab) => {
            const [Icon, title] = tabButton(tab, layers.length, comments.length);
            const active = tab === shown;
            return (
              <button
                key={tab}
                type="button"
                data-sidebar-tab={tab}
                aria-pressed={active}
                title={title}
                onClick={() => useAppStore.getState().setSidebarTab(tab)}
                className={`grid flex-1 place-items-center border-b-2 transition-colors ${
                  active
                    ? 'border-accent text-ink'
                    : 'border-transparent text-ink-muted hover:bg-surface-3 hover:text-ink'
                }`}
              >
                <Icon size={16} />
              </button>
            );
          })}
        </div>
      )}
      <div className="relative min-h-0 flex-1">
        {filled && shown === 'pages' && <ThumbnailList key={tabId} tabId={tabId} />}
        {shown === 'bookmarks' && <BookmarksPanel tabId={tabId} version={version} />}
        {shown === 'layers' && <LayersPanel tabId={tabId} version={version} />}
        {shown === 'comments' && <CommentsPanel tabId={tabId} version={version} />}
      </div>
    </aside>
  );
}
