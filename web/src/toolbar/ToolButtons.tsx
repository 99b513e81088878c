import { Hand, ZoomIn } from 'lucide-react';
import type { ReactNode } from 'react';
import type { ToolId } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { focusActiveDocument } from '../ui/focus';

function ToolToggle({
  tool,
  title,
  children,
}: {
  tool: ToolId;
  title: string;
  children: ReactNode;
}) {
  const active = useAnnotStore((state) => state.tool === tool);
  return (
    <button
      type="button"
      title={title}
      aria-pressed={active}
      className={`grid size-6 place-items-center rounded ${
        active
          ? 'bg-accent/15 text-accent ring-1 ring-accent/60'
          : 'text-ink-muted hover:bg-surface-3 hover:text-ink'
      }`}
      onClick={() => {
        useAnnotStore.getState().setTool(active ? 'select' : tool);
        focusActiveDocument();
      }}
    >
      {children}
    </button>
  );
}

export function MagnifierButton() {
  return (
    <ToolToggle
      tool="magnify"
      title="Magnifier — drag a box to zoom that area, click to zoom in, Ctrl+click to zoom out (Esc exits)"
    >
      <ZoomIn size={14} />
    </ToolToggle>
  );
}

export function HandToolButton() {
  return (
    <ToolToggle
      tool="hand"
      title="Hand — grab and drag to move around the page (or hold Space with any tool)"
    >
      <Hand size={14} />
    </ToolToggle>
  );
}
