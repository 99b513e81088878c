import type { ReactNode } from 'react';
import { focusActiveDocument } from './focus';

interface ToolbarButtonProps {
  title: string;
  onClick: () => void;
  active?: boolean;
  disabled?: boolean;
  dataTour?: string;
  label?: string;
  children: ReactNode;
}

/** An icon button of the toolbar; with a label, the icon stands over it. */
export function ToolbarButton({
  title,
  onClick,
  active,
  disabled,
  dataTour,
  label,
  children,
}: ToolbarButtonProps) {
  const tone = disabled
    ? 'text-ink-faint'
    : active
      ? 'bg-accent/15 text-accent'
      : 'text-ink-muted hover:bg-surface-3 hover:text-ink';
  const shape = label ? 'min-w-12 flex-col gap-0.5 px-1.5 py-1' : 'size-8';
  return (
    <button
      type="button"
      title={title}
      aria-label={label ?? title}
      aria-pressed={active}
      disabled={disabled}
      data-tour={dataTour}
      onClick={() => {
        onClick();
        focusActiveDocument();
      }}
      className={`flex shrink-0 items-center justify-center rounded-md transition-colors ${shape} ${tone}`}
    >
      {children}
      {label && <span className="max-w-14 truncate text-[10px] leading-none">{label}</span>}
    </button>
  );
}

export function ToolbarSeparator() {
  return <div className="mx-1 h-8 w-px shrink-0 bg-edge" />;
}
