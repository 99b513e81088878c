// The box of a side-panel popover, closed by any mouse press outside it and by Escape.

import { useRef, type ReactNode } from 'react';
import { useEscapeCloses } from '../ui/useEscapeCloses';
import { usePressOutside } from './usePressOutside';

export function Popover(props: {
  label: string;
  width: number;
  onClose: () => void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  usePressOutside(ref, props.onClose);
  useEscapeCloses(props.onClose);
  return (
    <div
      ref={ref}
      role="dialog"
      aria-label={props.label}
      className="rounded-lg border border-edge bg-surface-2 p-3 text-ink shadow-lg"
      style={{ width: props.width }}
    >
      {props.children}
    </div>
  );
}

export function PopoverHeading({
  children,
  className = '',
}: {
  children: ReactNode;
  className?: string;
}) {
  return (
    <div
      className={`mb-1.5 text-[10px] font-semibold uppercase tracking-wider text-ink-faint ${className}`}
    >
      {children}
    </div>
  );
}
