// Delete and Backspace on the selected markup of this page, under a picking
// tool a press elsewhere on this page dropping the selection, and the
// keyboard brought to the document by a press on a page.

import { useEffect, type RefObject } from 'react';
import type { ToolId } from '../markup';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { ANNOT_ID_ATTR } from './MarkupGroups';
import { markupReach } from './tools/table';

const TEXT_ENTRY = 'input, textarea, [contenteditable]';

/**
 * A press on a page takes the keyboard out of a text field elsewhere (the
 * toolbar's page number) to the document view, so that the page's keys act
 * on what the press picked. The overlay's presses are claimed before the
 * browser would move the focus itself.
 */
export function keyboardToDocument(event: { target: EventTarget | null }): void {
  const active = document.activeElement;
  const target = event.target;
  if (!(active instanceof HTMLElement) || !active.matches(TEXT_ENTRY)) return;
  if (!(target instanceof Element) || active.contains(target)) return;
  const view = target.closest<HTMLElement>('[data-document-view]');
  if (view) view.focus({ preventScroll: true });
  else active.blur();
}

export function useMarkupKeys(
  tabId: string,
  pageNumber: number,
  svgRef: RefObject<SVGSVGElement | null>,
  tool: ToolId,
) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Delete' && event.key !== 'Backspace') return;
      if (event.target instanceof Element && event.target.closest(TEXT_ENTRY)) return;
      const app = useAppStore.getState();
      // In forms mode the keys are the form builder's.
      if (app.activeTabId !== tabId || (app.markupOpen && app.panelMode === 'forms')) return;
      const store = useAnnotStore.getState();
      const id = pickedMarkup(store, tabId);
      const annot = id ? store.annots[tabId]?.find((a) => a.id === id) : undefined;
      if (!annot || annot.page !== pageNumber) return;
      event.preventDefault();
      store.deleteAnnot(tabId, annot.id);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [tabId, pageNumber]);

  const picks = markupReach(tool) === 'pick';
  useEffect(() => {
    if (!picks) return;
    const onPress = (event: PointerEvent) => {
      const page = svgRef.current?.closest('.pdf-page');
      const target = event.target;
      if (!page || !(target instanceof Node) || !page.contains(target)) return;
      if (target instanceof Element && target.closest(`[${ANNOT_ID_ATTR}]`)) return;
      useAnnotStore.getState().setSelected(tabId, null);
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [tabId, picks, svgRef]);
}
