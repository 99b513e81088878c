import { Copy, FilePlusCorner, RotateCcw, RotateCw, Trash2, type LucideIcon } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { deletePages, insertBlankAfter, rotatePages } from '../document/pages/pageOps';
import { extractToNewTab } from './extract';
import { keyName } from '../ui/keys';

export interface MenuRequest {
  x: number;
  y: number;
  pages: number[];
}

const MENU_WIDTH = 208;
const MENU_ROOM = 180;

interface MenuItem {
  icon: LucideIcon;
  label: string;
  run: () => Promise<unknown>;
}

function menuItems(tabId: string, pages: number[]): MenuItem[] {
  return [
    { icon: RotateCw, label: 'Rotate 90° clockwise', run: () => rotatePages(tabId, pages, 90) },
    {
      icon: RotateCcw,
      label: 'Rotate 90° counter-clockwise',
      run: () => rotatePages(tabId, pages, -90),
    },
    {
      icon: Trash2,
      label: pages.length > 1 ? `Delete ${pages.length} pages` : 'Delete page',
      run: () => deletePages(tabId, pages),
    },
    { icon: Copy, label: 'Extract to new tab', run: () => extractToNewTab(tabId, pages) },
    {
      icon: FilePlusCorner,
      label: 'Insert blank page after',
      run: () => insertBlankAfter(tabId, Math.max(...pages)),
    },
  ];
}

/** The page commands of a right-click; a press outside it or Escape closes it. */
export function ThumbnailMenu({
  tabId,
  request,
  onClose,
}: {
  tabId: string;
  request: MenuRequest;
  onClose: () => void;
}) {
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onPress = (event: PointerEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (keyName(event) === 'Escape') onClose();
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [onClose]);

  return (
    <div
      ref={menuRef}
      role="menu"
      className="fixed z-50 rounded-lg border border-edge bg-surface-2 py-1 text-[13px] text-ink shadow-xl"
      style={{
        left: request.x,
        top: Math.min(request.y, window.innerHeight - MENU_ROOM),
        width: MENU_WIDTH,
      }}
    >
      {menuItems(tabId, request.pages).map(({ icon: Icon, label, run }) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            void run();
          }}
          className="flex w-full items-center gap-2.5 px-3 py-1.5 text-left hover:bg-surface-3"
        >
          <Icon size={15} className="shrink-0 text-ink-muted" />
          {label}
        </button>
      ))}
    </div>
  );
}
