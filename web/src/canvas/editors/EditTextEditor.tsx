// The page's own text retyped in place: a field over the block (or over a
// stored patch's text) in its font, size, line spacing and colours. It
// commits once, on Enter for one line or Ctrl+Enter, on losing the focus,
// or when the overlay calls the function it registers; Escape discards.

import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import { FONT_CSS, fontKeyOf } from '../../fonts/fontTable';

export interface EditTextEditorProps {
  /** The text area in page points. */
  x: number;
  y: number;
  w: number;
  h: number;
  fontSize: number;
  lineHeight: number;
  fontFamily: string;
  bold: boolean;
  italic: boolean;
  color: string;
  bg: string;
  /** The text it opens with. */
  text: string;
  scale: number;
  /** Takes the editor's commit while it is shown, for a press on the page to end the edit; null when it goes. */
  registerCommit: (commit: (() => void) | null) => void;
  onCommit: (text: string) => void;
  onCancel: () => void;
}

function fitHeight(field: HTMLTextAreaElement): void {
  field.style.height = 'auto';
  field.style.height = `${field.scrollHeight}px`;
}

export function EditTextEditor(props: EditTextEditorProps) {
  const { x, y, w, h, scale, text, registerCommit } = props;
  const ref = useRef<HTMLTextAreaElement>(null);
  const done = useRef(false);
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  // Enter ends a one-line text; in a paragraph it breaks the line.
  const oneLine = !text.includes('\n');

  const commit = useCallback(() => {
    if (done.current) return;
    done.current = true;
    latest.current.onCommit(ref.current?.value ?? '');
  }, []);

  useEffect(() => {
    registerCommit(commit);
    const frame = requestAnimationFrame(() => {
      const field = ref.current;
      if (!field) return;
      field.focus();
      field.select();
      fitHeight(field);
    });
    return () => {
      cancelAnimationFrame(frame);
      registerCommit(null);
    };
  }, [registerCommit, commit]);

  const s = scale;
  return (
    <textarea
      ref={ref}
      className="edit-text-editor absolute z-10 resize-none overflow-hidden rounded-[2px] outline-none ring-2 ring-accent"
      style={{
        left: (x - 2) * s,
        top: (y - 2) * s,
        width: (w + 8) * s,
        minHeight: (h + 4) * s,
        padding: `0 ${2 * s}px`,
        border: 0,
        fontSize: props.fontSize * s,
        lineHeight: `${props.lineHeight * s}px`,
        fontFamily: FONT_CSS[fontKeyOf(props.fontFamily) ?? 'helvetica'],
        fontWeight: props.bold ? 700 : 400,
        fontStyle: props.italic ? 'italic' : 'normal',
        color: props.color,
        caretColor: props.color,
        background: props.bg,
      }}
      defaultValue={text}
      spellCheck={false}
      onPointerDown={(event) => event.stopPropagation()}
      onInput={(event) => fitHeight(event.currentTarget)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Escape') {
          event.preventDefault();
          done.current = true;
          latest.current.onCancel();
        } else if (event.key === 'Enter' && (event.ctrlKey || oneLine)) {
          event.preventDefault();
          commit();
        }
      }}
      onBlur={commit}
    />
  );
}
