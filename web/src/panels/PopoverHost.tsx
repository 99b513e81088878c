// The side panel's floating popovers (stamps, signatures, site presets):
// which are open, where they hang (to the left of the panel, over the
// document), dragging them by their background, and the page overlay's
// requests to open one again.

import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { useAppStore } from '../stores/appStore';

export type PopoverKind = 'stamp' | 'sign' | 'site';
export type PopoverFlags = Record<PopoverKind, boolean>;

const CLOSED: PopoverFlags = { stamp: false, sign: false, site: false };
const DRAG_EXEMPT = 'button, input, select, textarea, label';

export interface Anchor {
  x: number;
  y: number;
}

export function usePanelPopovers(panelRef: RefObject<HTMLElement | null>) {
  const [open, setOpen] = useState<PopoverFlags>(CLOSED);
  const [anchor, setAnchor] = useState<Anchor>({ x: -16, y: 150 });

  // The overlay's request is taken and cleared as soon as it is made.
  useEffect(
    () =>
      useAppStore.subscribe((state) => {
        const request = state.popoverRequest;
        if (request === null) return;
        if (request === 'site' || request === 'stamp') {
          setOpen((flags) => ({ ...flags, [request]: true }));
        }
        state.setPopoverRequest(null);
      }),
    [],
  );

  return {
    open,
    anchor,
    setAnchor,
    /** A popover button: the popovers hang from its top; the others close. */
    toggle: (kind: PopoverKind, button: HTMLElement) => {
      const panelTop = panelRef.current?.getBoundingClientRect().top ?? 0;
      setAnchor({ x: -16, y: button.getBoundingClientRect().top - panelTop });
      setOpen((flags) => ({ ...CLOSED, [kind]: !flags[kind] }));
    },
    close: (kind: PopoverKind) => setOpen((flags) => ({ ...flags, [kind]: false })),
  };
}

export function PopoverHost(props: {
  panelRef: RefObject<HTMLElement | null>;
  open: PopoverFlags;
  anchor: Anchor;
  setAnchor: (anchor: Anchor) => void;
  children: ReactNode;
}) {
  const { panelRef, open, anchor, setAnchor } = props;
  const stack = useRef<HTMLDivElement>(null);
  const [dragging, setDragging] = useState(false);

  // Kept inside the panel's height: a popover opened low is lifted.
  useLayoutEffect(() => {
    const first = stack.current?.firstElementChild as HTMLElement | null;
    const panel = panelRef.current;
    if (!first || !panel) return;
    const highest = Math.max(8, panel.clientHeight - first.offsetHeight - 12);
    if (anchor.y > highest) setAnchor({ ...anchor, y: highest });
  }, [open, anchor, setAnchor, panelRef]);

  const startDrag = (event: ReactPointerEvent) => {
    if ((event.target as Element).closest(DRAG_EXEMPT)) return;
    event.preventDefault();
    const offset = { x: event.clientX - anchor.x, y: event.clientY - anchor.y };
    const panelLeft = panelRef.current?.getBoundingClientRect().left ?? 0;
    setDragging(true);
    const onMove = (move: PointerEvent) => {
      setAnchor({
        x: Math.min(
          window.innerWidth - panelLeft - 8,
          Math.max(60 - panelLeft, move.clientX - offset.x),
        ),
        y: Math.max(0, move.clientY - offset.y),
      });
    };
    const onUp = () => {
      setDragging(false);
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
  };

  if (!open.stamp && !open.sign && !open.site) return null;
  return (
    <div className="absolute z-50 size-0" style={{ left: anchor.x, top: anchor.y }}>
      <div
        ref={stack}
        className={`absolute right-0 top-1 flex flex-col items-end gap-2 ${
          dragging ? 'cursor-grabbing' : 'cursor-grab'
        }`}
        onPointerDown={startDrag}
      >
        {props.children}
      </div>
    </div>
  );
}
