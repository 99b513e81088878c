import {
  closestCenter,
  DndContext,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import {
  useCallback,
  useDeferredValue,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
} from 'react';
import { byPage, type Annot } from '../markup';
import { useShallow } from 'zustand/react/shallow';
import { useAnnotStore } from '../stores/annotStore';
import { reorderPages } from '../document/pages/pageOps';
import { useAppStore } from '../stores/appStore';
import { pagePictureKey, useDocStore, type PageSize } from '../stores/docStore';
import { columnLayout, nearWindow, scrollToShow } from './columnLayout';
import { movedPageOrder } from './pageOrder';
import { PageThumbnail } from './PageThumbnail';
import { clickSelection, menuPages } from './selection';
import { ThumbnailMenu, type MenuRequest } from './ThumbnailMenu';
import { WidthHandle } from './WidthHandle';
import { useAnnouncementHost } from '../ui/announcements';

// Thumbnails this close to the visible part are mounted, so the next ones are drawn before they show.
const NEAR_VIEW_MARGIN = 200;
const DRAG_START_PX = 6;
const LETTER_WIDTH = 612;
const LETTER_ASPECT = 792 / 612;
// Pages without markups share one list, so their thumbnails do not redraw when markups change.
const NO_ANNOTS: Annot[] = [];
const NO_TAB_ANNOTS: Annot[] = [];
// One object for every render: a new one makes new drag sensors, and with them every thumbnail renders again.
const DRAG_SENSOR_OPTIONS = { activationConstraint: { distance: DRAG_START_PX } };

/** What the column shows of a tab's document. */
interface ColumnDoc {
  pageCount: number;
  pageSizes: readonly PageSize[];
  pageLabels?: string[] | null;
  currentPage: number;
  selectedPages: number[];
  version: number;
  pageKeys?: { version: number; keys: string[] };
}
// A new column's first frame: no thumbnails until the document view's pages are on screen.
const NOT_YET_SHOWN: ColumnDoc = {
  pageCount: 0,
  pageSizes: [],
  currentPage: 1,
  selectedPages: [],
  version: -1,
};

/** The Pages tab: a sortable column of page thumbnails of one tab. */
export function ThumbnailList({ tabId }: { tabId: string }) {
  // What the column shows, not the whole record: that changes with every scroll of the document view.
  const latest = useDocStore(
    useShallow((state): ColumnDoc | undefined => {
      const doc = state.docs[tabId];
      return (
        doc && {
          pageCount: doc.pageCount,
          pageSizes: doc.pageSizes,
          pageLabels: doc.pageLabels,
          currentPage: doc.currentPage,
          selectedPages: doc.selectedPages,
          version: doc.version,
          pageKeys: doc.pageKeys,
        }
      );
    }),
  );
  // The column follows a frame behind the document: a page edit or a new tab
  // redraws the view's pages first, and the column's own work, as large again,
  // comes in a later frame of its own, in slices.
  const doc = useDeferredValue(latest ?? NOT_YET_SHOWN, NOT_YET_SHOWN);
  const sidebarWidth = useAppStore((state) => state.sidebarWidth);
  const tabAnnots = useAnnotStore((state) => state.annots[tabId] ?? NO_TAB_ANNOTS);
  const annotsByPage = useMemo(() => byPage(tabAnnots, (annot) => annot), [tabAnnots]);
  const anchor = useRef(1);
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const columnRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ scrollTop: 0, height: 0 });
  const [dragging, setDragging] = useState(false);
  const announcements = useAnnouncementHost();
  const sensors = useSensors(useSensor(PointerSensor, DRAG_SENSOR_OPTIONS));

  const width = Math.max(80, sidebarWidth - 48);
  const pageSizes = doc.pageSizes;
  const pageCount = doc.pageCount;
  const layout = useMemo(() => {
    const aspects = Array.from({ length: pageCount }, (_, i) => {
      const size = pageSizes[i];
      return size ? size.height / size.width : LETTER_ASPECT;
    });
    return columnLayout(aspects, width);
  }, [pageSizes, pageCount, width]);

  // One list per page count: the sortable context measures its items again whenever the list changes.
  const pages = useMemo(() => Array.from({ length: pageCount }, (_, i) => i + 1), [pageCount]);

  const measure = useCallback(() => {
    const column = columnRef.current;
    if (!column) return;
    setView((old) =>
      old.scrollTop === column.scrollTop && old.height === column.clientHeight
        ? old
        : { scrollTop: column.scrollTop, height: column.clientHeight },
    );
  }, []);

  useLayoutEffect(() => {
    const column = columnRef.current;
    if (!column) return;
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(column);
    return () => observer.disconnect();
  }, [measure]);

  // The column follows the document view's current page, except while a page is dragged.
  const currentPage = doc.currentPage;
  useLayoutEffect(() => {
    const column = columnRef.current;
    if (!column || dragging) return;
    const next = scrollToShow(layout, currentPage - 1, column.scrollTop, column.clientHeight);
    if (next !== column.scrollTop) column.scrollTop = next;
  }, [currentPage, layout, dragging]);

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
    setDragging(false);
    const state = useDocStore.getState().docs[tabId];
    if (!state || !over || over.id === active.id || state.busy) return;
    const dragged = Number(active.id);
    const moved = state.selectedPages.includes(dragged)
      ? [...state.selectedPages].sort((a, b) => a - b)
      : [dragged];
    void reorderPages(tabId, movedPageOrder(state.pageCount, moved, dragged, Number(over.id)));
  };

  if (!latest || latest.pageCount === 0) return null;
  const selected = new Set(doc.selectedPages);
  const [first, last] = nearWindow(layout, view.scrollTop, view.height, NEAR_VIEW_MARGIN);
  const mounted = pages.slice(first, last + 1);

  return (
    <>
      <div
        ref={columnRef}
        data-thumbnails
        className="absolute inset-0 overflow-y-auto"
        onScroll={measure}
      >
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          accessibility={{ container: announcements }}
          onDragStart={() => setDragging(true)}
          onDragCancel={() => setDragging(false)}
          onDragEnd={onDragEnd}
        >
          <SortableContext items={pages} strategy={verticalListSortingStrategy}>
            <div className="relative" style={{ height: layout.total }}>
              {mounted.map((page) => {
                const size = doc.pageSizes[page - 1];
                const label = doc.pageLabels?.[page - 1];
                return (
                  <PageThumbnail
                    key={page}
                    tabId={tabId}
                    pageNumber={page}
                    width={width}
                    aspect={size ? size.height / size.width : LETTER_ASPECT}
                    pageW={size?.width ?? LETTER_WIDTH}
                    annots={annotsByPage.get(page) ?? NO_ANNOTS}
                    current={page === doc.currentPage}
                    selected={selected.has(page)}
                    pictureKey={pagePictureKey(doc, page)}
                    label={label && label !== String(page) ? label : undefined}
                    top={layout.tops[page - 1]!}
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
