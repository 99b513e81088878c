// Where the keyboard goes after a toolbar button has done its work.

/**
 * Focuses the document of the active pane, so that Enter or Space goes to the
 * document and never presses the button again (a second "Delete page").
 * A dialog the button opened takes the focus from there for itself.
 */
export function focusActiveDocument(): void {
  const view = document.querySelector<HTMLElement>('[data-active-pane] [data-document-view]');
  if (view) view.focus({ preventScroll: true });
  else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
}
