// A line of text held apart from a dialog's own state, so that progress
// redraws only the component that shows the line.

import { useState } from 'react';
import { createStore, useStore, type StoreApi } from 'zustand';

/** The text shown, or null while there is none. */
export type TextLine = StoreApi<{ text: string | null }>;

/** A text line made once for the component's life. */
export function useNewTextLine(): TextLine {
  const [line] = useState<TextLine>(() => createStore(() => ({ text: null })));
  return line;
}

export function useLineText(line: TextLine): string | null {
  return useStore(line, (state) => state.text);
}

/** Whether a text shows: a reader of this alone is not redrawn as the text changes. */
export function useLineShown(line: TextLine): boolean {
  return useStore(line, (state) => state.text !== null);
}
