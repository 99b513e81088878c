import type { LucideIcon } from 'lucide-react';
import { useEffect, useId, useRef, type ReactNode } from 'react';
import { ask } from '../native';
import { useEscapeLayer } from './escapeLayers';
import { keyName } from './keys';

interface DialogProps {
  title: ReactNode;
  /** Shown in the accent colour before the title. */
  icon?: LucideIcon;
  /** Escape, the close button and (unless turned off) a click outside call this, once agreed. */
  onClose: () => void;
  /** Enter outside a text area calls this (the dialog's default button). */
  onSubmit?: () => void;
  /** Buttons along the bottom edge. */
  footer?: ReactNode;
  width?: 'narrow' | 'sm' | 'md' | 'pad' | 'lg' | 'xl' | 'library' | 'builder' | 'form';
  /** False for dialogs whose work a stray click must not throw away. */
  closeOnBackdrop?: boolean;
  /**
   * While the dialog holds work that closing would throw away: the question
   * asked first; it closes only on Yes.
   */
  discardQuestion?: string | null;
  /** The body without its padding, for contents that lay out their own columns. */
  flush?: boolean;
  children: ReactNode;
}

const WIDTHS = {
  narrow: 'w-[320px]',
  sm: 'w-[24rem]',
  md: 'w-[32rem]',
  pad: 'w-[560px]',
  lg: 'w-[44rem]',
  xl: 'w-[760px]',
  library: 'h-[560px] w-[780px]',
  // Work areas of their own: nearly the whole window.
  builder: 'h-[min(980px,98vh)] w-[min(1760px,98vw)] max-h-[98vh]!',
  form: 'h-[min(900px,94vh)] w-[min(1180px,96vw)] max-h-[94vh]!',
};

/**
 * A modal dialog over the window. Keys pressed inside stay inside: the window's key handler
 * never sees them, so Ctrl+Z in a field types; Escape closes only the topmost dialog.
 */
export function Dialog({
  title,
  icon: Icon,
  onClose,
  onSubmit,
  footer,
  width = 'md',
  closeOnBackdrop = true,
  discardQuestion = null,
  flush = false,
  children,
}: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const asking = useRef(false);

  const requestClose = () => {
    if (!discardQuestion) {
      onClose();
      return;
    }
    if (asking.current) return;
    asking.current = true;
    ask(discardQuestion, { title: 'Discard your work?', kind: 'warning' })
      .then((yes) => {
        if (yes) onClose();
      })
      .catch((error: unknown) => console.error('Could not ask before closing', error))
      .finally(() => (asking.current = false));
  };
  useEscapeLayer(requestClose);

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const first = panel.current?.querySelector<HTMLElement>(
      'input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [data-autofocus]',
    );
    (first ?? panel.current)?.focus();
    return () => previous?.focus();
  }, []);

  const onKeyDown = (event: React.KeyboardEvent) => {
    event.stopPropagation();
    const key = keyName(event);
    if (
      key === 'Enter' &&
      onSubmit &&
      !(event.target instanceof HTMLTextAreaElement) &&
      !(event.target instanceof HTMLButtonElement)
    ) {
      event.preventDefault();
      onSubmit();
    } else if (key === 'Tab') {
      trapFocus(event, panel.current);
    }
  };

  return (
    <div
      className="fixed inset-0 z-50 grid place-items-center bg-black/50"
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) requestClose();
      }}
    >
      {/* The panel's own compositing layer leaves the backdrop a plain colour for the compositor: painted into
          it, the panel made each frame of a busy dialog redraw a window-sized layer, half as dear again. */}
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        className={`${WIDTHS[width]} flex max-h-[85vh] max-w-[calc(100vw-2rem)] will-change-transform flex-col rounded-xl border border-edge bg-surface-2 text-ink shadow-2xl outline-none`}
      >
        <div className="flex items-center justify-between border-b border-edge px-5 py-3">
          <h2 id={titleId} className="flex items-center gap-2 text-[15px] font-semibold">
            {Icon && <Icon size={16} className="shrink-0 text-accent" />}
            {title}
          </h2>
          <button
            type="button"
            aria-label="Close"
            title="Close"
            onClick={requestClose}
            className="grid size-7 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink"
          >
            ×
          </button>
        </div>
        <div className={`min-h-0 flex-1 ${flush ? 'flex' : 'overflow-auto px-5 py-4'}`}>
          {children}
        </div>
        {footer && (
          <div className="flex justify-end gap-2 border-t border-edge px-5 py-3">{footer}</div>
        )}
      </div>
    </div>
  );
}

function trapFocus(event: React.KeyboardEvent, container: HTMLElement | null): void {
  if (!container) return;
  const focusable = [
    ...container.querySelectorAll<HTMLElement>(
      'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex="0"]',
    ),
  ];
  const first = focusable.at(0);
  const last = focusable.at(-1);
  if (!first || !last) return;
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}
