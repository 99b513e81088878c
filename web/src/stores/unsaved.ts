// Whether a tab has unsaved changes: written once, from the tab's path and the
// marks its parts keep of how they stand against what was last saved.

/**
 * `markups`: the markups or signers differ from those loaded or saved;
 * `content`: the pages or the document's bytes differ from the file's;
 * `forms`: a value was typed into a form field since the last save.
 */
export type UnsavedMark = 'markups' | 'content' | 'forms';

export type UnsavedMarks = Readonly<Partial<Record<UnsavedMark, boolean>>>;

/** A document never saved is unsaved; otherwise any part that differs from the file makes it so. */
export function isUnsaved(path: string, marks: UnsavedMarks | undefined): boolean {
  return path === '' || marks?.markups === true || marks?.content === true || marks?.forms === true;
}
