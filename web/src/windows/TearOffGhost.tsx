import { AppWindow } from 'lucide-react';

export interface Ghost {
  /** The pointer, in the page's coordinates. */
  x: number;
  y: number;
  name: string;
}

/** The card that follows a torn-off tab. */
export function TearOffGhost({ ghost }: { ghost: Ghost }) {
  return (
    <div
      data-tear-off-ghost
      className="pointer-events-none fixed z-50 flex items-center gap-2 rounded-lg border border-edge-strong bg-surface-2 px-3 py-2 text-ink shadow-xl"
      style={{ left: ghost.x + 10, top: ghost.y + 12 }}
    >
      <AppWindow size={15} className="shrink-0 text-accent" />
      <span className="max-w-[11rem] truncate font-medium">{ghost.name}</span>
      <span className="whitespace-nowrap text-ink-muted">
        — drop on a Korvenast window to move it, anywhere else for a new window
      </span>
    </div>
  );
}
