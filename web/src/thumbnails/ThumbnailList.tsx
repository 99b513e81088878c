import {
  closestCenter,
  DndContext,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import { reorderPages } from '../document/pages/pageOps';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { nearViewWatcher, type NearViewWatch } from './nearView';
import { movedPageOrder } from './pageOrder';
import { PageThumbnail } from './PageThumbnail';
import { clickSelection, menuPages } from './selection';
import { ThumbnailMenu, type MenuRequest } from './ThumbnailMenu';
import { WidthHandle } from './WidthHandle';

const NEAR_VIEW_MARGIN = 200;
const DRAG_START_PX = 6;
const LETTER_ASPECT = 792 / 612;

/** The Pages tab: a sortable column of page thumbnails of one tab. */
export function ThumbnailList({ tabId }: { tabId: string }) {
  const doc = useDocStore((state) => state.docs[tabId]);
  const sidebarWidth = useAppStore((state) => state.sidebarWidth);
  const anchor = useRef(1);
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const columnRef = useRef<HTMLDivElement>(null);
  const [watch, setWatch] = useState<NearViewWatch | null>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: DRAG_START_PX } }),
  );

  useEffect(() => {
    const column = columnRef.current;
    if (!column) return;
    const watcher = nearViewWatcher(column, NEAR_VIEW_MARGIN);
    setWatch(() => watcher.watch);
    return watcher.stop;
  }, []);

  const onSelect = useCallback(
    (page: number, event: MouseEvent) => {
      const docs = useDocStore.getState();
      const selected = docs.docs[tabId]?.selectedPages ?? [];
      const change = clickSelection(selected, anchor.current, page, {
        ctrl: event.ctrlKey || event.metaKey,
        shift: event.shiftKey,
      });
      anchor.current = change.anchor;
      docs.patchDoc(tabId, { selectedPages: change.selected });
      if (change.scroll) docs.requestScroll(tabId, page);
    },
    [tabId],
  );

  const onMenu = useCallback(
    (page: number, event: MouseEvent) => {
      event.preventDefault();
      const docs = useDocStore.getState();
      const selected = docs.docs[tabId]?.selectedPages ?? [];
      const pages = menuPages(selected, page);
      if (!selected.includes(page)) {
        anchor.current = page;
        docs.patchDoc(tabId, { selectedPages: [page] });
      }
      setMenu({ x: event.clientX, y: event.clientY, pages });
    },
    [tabId],
  );

  const closeMenu = useCallback(() => setMenu(null), []);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const view = useDocStore.getState().docs[tabId];
    if (!view || !over || over.id === active.id || view.busy) return;
    const dragged = Number(active.id);
    const moved = view.selectedPages.includes(dragged)
      ? [...view.selectedPages].sort((a, b) => a - b)
      : [dragged];
    void reorderPages(tabId, movedPageOrder(view.pageCount, moved, dragged, Number(over.id)));
  };

  if (!doc || doc.pageCount === 0) return null;
  const width = Math.max(80, sidebarWidth - 48);
  const pages = Array.from({ length: doc.pageCount }, (_, i) => i + 1);
  const selected = new Set(doc.selectedPages);

  return (
    <>
      <div ref={columnRef} data-thumbnails className="absolute inset-0 overflow-y-auto py-2">
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
          <SortableContext items={pages} strategy={verticalListSortingStrategy}>
            <div className="flex flex-col items-center gap-1.5">
              {pages.map((page) => {
                const size = doc.pageSizes[page - 1];
                const label = doc.pageLabels?.[page - 1];
                return (
                  <PageThumbnail
                    key={page}
                    tabId={tabId}
                    pageNumber={page}
                    width={width}
                    aspect={size ? size.height / size.width : LETTER_ASPECT}
                    current={page === doc.currentPage}
                    selected={selected.has(page)}
                    version={doc.version}
                    label={label && label !== String(page) ? label : undefined}
                    watch={watch}
                    onSelect={onSelect}
                    onMenu={onMenu}
                  />
                );
              })}
            </div>
          </SortableContext>
        </DndContext>
      </div>
      <WidthHandle />
      {menu && <ThumbnailMenu tabId={tabId} request={menu} onClose={closeMenu} />}
    </>
  );
}
