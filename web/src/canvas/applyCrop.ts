// Cropping pages from the overlay: the page edit, then the markups of the
// pages it really cropped moved so that they stay over their own content.

import { transaction } from '../document/history';
import { cropPages } from '../document/pages/pageOps';
import { getDocEntry } from '../document/registry';
import type { Box } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

export async function applyCrop(
  tabId: string,
  pageNumber: number,
  rect: Box,
  allPages: boolean,
): Promise<void> {
  const count = useDocStore.getState().docs[tabId]?.pageCount || 1;
  const pages = allPages ? Array.from({ length: count }, (_, i) => i + 1) : [pageNumber];
  // One undo step: Ctrl+Z gives back the full pages with every markup over its own content.
  const cropped = await transaction(tabId, async (step) => {
    const before = getDocEntry(tabId)?.working?.graph;
    await cropPages(tabId, pages, rect, step);
    const after = getDocEntry(tabId)?.working?.graph;
    // A page the edit left alone (too small a crop, a failed edit) keeps the same record.
    const changed = pages.filter(
      (page) => after?.[page - 1] && after[page - 1] !== before?.[page - 1],
    );
    if (changed.length > 0) {
      useAnnotStore.getState().checkpoint(tabId, step);
      useAnnotStore.getState().offsetAnnots(tabId, changed, -rect.x, -rect.y);
    }
    return changed;
  });
  useAnnotStore.getState().setTool('select');
  if (cropped.length === 0) return;
  useAppStore
    .getState()
    .showToast(
      allPages
        ? 'Cropped all pages — Ctrl+Z restores the full pages'
        : 'Page cropped — Ctrl+Z restores the full page',
    );
}
