import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { memo, useEffect, useRef, type MouseEvent } from 'react';
import { labelScale, type Annot } from '../markup';
import { MarkupRenderer } from '../viewer/MarkupRenderer';
import { drawThumbnail } from './drawThumbnail';

// Absorbs bursts of changes while the column scrolls.
const DRAW_DELAY_MS = 150;

export interface PageThumbnailProps {
  tabId: string;
  pageNumber: number;
  width: number;
  /** Page height over page width. */
  aspect: number;
  /** The page's width in points. */
  pageW: number;
  /** The page's markups, drawn over the picture so that editing them never redraws the page. */
  annots: readonly Annot[];
  current: boolean;
  selected: boolean;
  /** What the page's picture depends on: it is redrawn when this changes. */
  pictureKey: string;
  /** Shown before the number when the page's label differs from it. */
  label?: string;
  /** Position in the column, CSS pixels. */
  top: number;
  onSelect: (page: number, event: MouseEvent) => void;
  onMenu: (page: number, event: MouseEvent) => void;
}

/**
 * One page of the column, mounted only while near view: drawn shortly after it
 * comes, redrawn when its page changes, and cancelled when it leaves first.
 */
export const PageThumbnail = memo(function PageThumbnail(props: PageThumbnailProps) {
  const { tabId, pageNumber, width, aspect, pageW, annots, current, selected, pictureKey, label } =
    props;
  const { top } = props;
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: pageNumber,
  });
  const pictureRef = useRef<HTMLDivElement>(null);
  const drawKey = `${tabId}|${pageNumber}|${width}|${pictureKey}`;

  useEffect(() => {
    let drawing: ReturnType<typeof drawThumbnail> | null = null;
    // Bursts of changes while the column scrolls settle before anything is drawn.
    const timer = setTimeout(() => {
      drawing = drawThumbnail(tabId, pageNumber, width);
      drawing.canvas.then(
        (canvas) => {
          const picture = pictureRef.current;
          if (!canvas || !picture) return;
          canvas.className = 'block h-full w-full';
          picture.replaceChildren(canvas);
        },
        () => undefined,
      );
    }, DRAW_DELAY_MS);
    return () => {
      clearTimeout(timer);
      drawing?.cancel();
    };
  }, [drawKey, tabId, pageNumber, width]);

  const height = Math.round(width * aspect);
  const outline = current
    ? 'outline-2 outline-accent'
    : selected
      ? 'outline-2 outline-accent/60'
      : 'outline-1 outline-edge-strong';
  const marked = current || selected;

  return (
    <div
      ref={setNodeRef}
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
        position: 'absolute',
        top,
        left: '50%',
        width: width + 12,
        marginLeft: -(width / 2 + 6),
        zIndex: isDragging ? 10 : undefined,
        opacity: isDragging ? 0.8 : undefined,
      }}
    >
      <div className={`relative bg-white shadow-md ${outline}`} style={{ width, height }}>
        <div ref={pictureRef} className="h-full w-full overflow-hidden" />
        {annots.length > 0 && (
          <svg
            className="pointer-events-none absolute inset-0 h-full w-full"
            viewBox={`0 0 ${pageW} ${pageW * aspect}`}
            preserveAspectRatio="none"
          >
            <MarkupRenderer annots={annots} unit={labelScale(pageW, pageW * aspect)} />
          </svg>
        )}
      </div>
      <div
        className={`h-4 max-w-full truncate text-[11px] leading-4 ${
          marked ? 'font-semibold text-accent' : 'text-ink-faint'
        }`}
      >
        {label !== undefined ? `${label} · ${pageNumber}` : pageNumber}
      </div>
    </div>
  );
});
