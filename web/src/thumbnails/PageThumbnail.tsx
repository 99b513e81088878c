import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { memo, useEffect, useRef, useState, type MouseEvent } from 'react';
import { drawThumbnail } from './drawThumbnail';
import type { NearViewWatch } from './nearView';

// Absorbs bursts of changes while the column scrolls.
const DRAW_DELAY_MS = 150;

export interface PageThumbnailProps {
  tabId: string;
  pageNumber: number;
  width: number;
  /** Page height over page width. */
  aspect: number;
  current: boolean;
  selected: boolean;
  version: number;
  /** Shown before the number when the page's label differs from it. */
  label?: string;
  watch: NearViewWatch | null;
  onSelect: (page: number, event: MouseEvent) => void;
  onMenu: (page: number, event: MouseEvent) => void;
}

/** One page of the column, drawn once it comes near view and again when its page changes. */
export const PageThumbnail = memo(function PageThumbnail(props: PageThumbnailProps) {
  const { tabId, pageNumber, width, aspect, current, selected, version, label, watch } = props;
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: pageNumber,
  });
  const itemRef = useRef<HTMLDivElement | null>(null);
  const pictureRef = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  // What the picture shows, so that coming back into view does not redraw it.
  const drawn = useRef<string | null>(null);
  const drawKey = `${tabId}|${pageNumber}|${width}|${version}`;

  useEffect(() => {
    const item = itemRef.current;
    if (!item || !watch) return;
    return watch(item, setNear);
  }, [watch]);

  useEffect(() => {
    if (!near || drawn.current === drawKey) return;
    let drawing: ReturnType<typeof drawThumbnail> | null = null;
    // Leaving view before the picture is finished cancels it; it is drawn when it comes back.
    const timer = setTimeout(() => {
      drawing = drawThumbnail(tabId, pageNumber, width);
      drawing.canvas.then(
        (canvas) => {
          const picture = pictureRef.current;
          if (!canvas || !picture) return;
          canvas.className = 'block h-full w-full';
          picture.replaceChildren(canvas);
          drawn.current = drawKey;
        },
        () => undefined,
      );
    }, DRAW_DELAY_MS);
    return () => {
      clearTimeout(timer);
      drawing?.cancel();
    };
  }, [near, drawKey, tabId, pageNumber, width]);

  useEffect(() => {
    if (current && !isDragging) itemRef.current?.scrollIntoView({ block: 'nearest' });
  }, [current, isDragging]);

  const height = Math.round(width * aspect);
  const outline = current
    ? 'outline-2 outline-accent'
    : selected
      ? 'outline-2 outline-accent/60'
      : 'outline-1 outline-edge-strong';
  const marked = current || selected;

  return (
    <div
      ref={(element) => {
        itemRef.current = element;
        setNodeRef(element);
      }}
      data-thumbnail={pageNumber}
      aria-selected={selected}
      aria-current={current ? 'page' : undefined}
      {...attributes}
      {...listeners}
      onClick={(event) => props.onSelect(pageNumber, event)}
      onContextMenu={(event) => props.onMenu(pageNumber, event)}
      className={`flex cursor-pointer flex-col items-center gap-1 rounded-md px-1.5 pt-1.5 pb-1 outline-none ${
        selected ? 'bg-accent/10' : 'hover:bg-surface-3/60'
      }`}
      style={{
        transform: CSS.Translate.toString(transform),
        transition,
        position: 'relative',
        zIndex: isDragging ? 10 : undefined,
        opacity: isDragging ? 0.8 : undefined,
      }}
    >
      <div
        ref={pictureRef}
        className={`overflow-hidden bg-white shadow-md ${outline}`}
        style={{ width, height }}
      />
      <div
        className={`max-w-full truncate text-[11px] ${
          marked ? 'font-semibold text-accent' : 'text-ink-faint'
        }`}
      >
        {label !== undefined ? `${label} · ${pageNumber}` : pageNumber}
      </div>
    </div>
  );
});
