// The text of a text box, leader or note typed in place. It commits once: on
// Escape, on losing the focus, or on a press anywhere else in the window,
// except inside the side panel, whose style controls act on the box being
// typed in.

import { useEffect, useLayoutEffect, useRef } from 'react';
import { annotBounds, type LeaderAnnot, type NoteAnnot, type TextAnnot } from '../../markup';
import { FONT_CSS, fontKeyOf } from '../../fonts/fontTable';
import { markClosingPress } from '../tools/closingPress';

export const KEEP_TEXT_EDITING_ATTR = 'data-keep-text-editing';
export const TEXT_EDITOR_ATTR = 'data-annot-text-editor';

const insideKeep = (target: EventTarget | null) =>
  target instanceof Element && target.closest(`[${KEEP_TEXT_EDITING_ATTR}]`) !== null;

export interface TextBoxEditorProps {
  annot: TextAnnot | LeaderAnnot | NoteAnnot;
  scale: number;
  showBox?: boolean;
  onCommit: (text: string) => void;
}

export function TextBoxEditor({ annot, scale, showBox = true, onCommit }: TextBoxEditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const done = useRef(false);
  const commitRef = useRef(onCommit);
  useLayoutEffect(() => {
    commitRef.current = onCommit;
  });

  const commit = () => {
    if (done.current) return;
    done.current = true;
    commitRef.current(ref.current?.value ?? '');
  };

  useEffect(() => {
    const field = ref.current;
    field?.focus();
    field?.setSelectionRange(field.value.length, field.value.length);
    const onPress = (event: PointerEvent) => {
      if (event.target === field || insideKeep(event.target)) return;
      markClosingPress(event);
      commit();
    };
    window.addEventListener('pointerdown', onPress, true);
    return () => window.removeEventListener('pointerdown', onPress, true);
    // Opened once per markup: the overlay mounts a new editor for each.
  }, []);

  const note = annot.type === 'note';
  const box = annotBounds(annot);
  const style: React.CSSProperties = note
    ? { left: (annot.x + 24) * scale, top: annot.y * scale, width: 200, height: 110 }
    : {
        left: box.x * scale,
        top: box.y * scale,
        width: box.w * scale,
        height: box.h * scale,
        fontSize: annot.fontSize * scale,
        fontFamily: FONT_CSS[fontKeyOf(annot.fontFamily) ?? 'helvetica'],
        fontWeight: annot.bold ? 700 : 400,
        fontStyle: annot.italic ? 'italic' : 'normal',
        color: annot.color,
        caretColor: annot.color,
        padding: annot.type === 'leader' ? `${3 * scale}px ${4 * scale}px` : 0,
      };

  return (
    <textarea
      ref={ref}
      {...{ [TEXT_EDITOR_ATTR]: '' }}
      defaultValue={annot.text}
      placeholder={note ? 'Note…' : 'Type here…'}
      spellCheck={false}
      className={`absolute z-10 resize-none overflow-hidden leading-[1.25] outline-none ${
        note
          ? 'rounded-md border border-accent bg-surface-2 p-2 text-[12px] text-ink shadow-lg'
          : `bg-transparent ${showBox ? 'border border-dashed border-accent' : 'border-0'}`
      }`}
      style={style}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Escape') {
          event.preventDefault();
          commit();
        }
      }}
      onBlur={(event) => {
        if (insideKeep(event.relatedTarget)) return;
        commit();
      }}
    />
  );
}
