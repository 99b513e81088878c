// A label typed in place: a pill in the markup's colour over the label's
// anchor, the same size at every zoom. Enter, Escape and blur commit.

import { useEffect, useRef } from 'react';

export interface LabelEditorProps {
  value: string;
  /** The anchor in screen pixels from the page's top-left corner. */
  x: number;
  y: number;
  color: string;
  onCommit: (text: string) => void;
}

export function LabelEditor({ value, x, y, color, onCommit }: LabelEditorProps) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => ref.current?.focus(), []);
  const commit = () => {
    if (done.current) return;
    done.current = true;
    onCommit(ref.current?.value ?? '');
  };
  return (
    <input
      ref={ref}
      className="label-editor absolute z-10 h-[26px] w-[120px] rounded-full border-2 border-white text-center text-[11px] font-bold uppercase text-white shadow-lg outline-none placeholder:text-white/60"
      style={{ left: x - 60, top: y - 13, background: color }}
      defaultValue={value}
      placeholder="LABEL"
      spellCheck={false}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter' || event.key === 'Escape') {
          event.preventDefault();
          commit();
        }
      }}
      onBlur={commit}
    />
  );
}
