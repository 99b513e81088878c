// Cropping pages from the overlay: the page edit, then the markups of the
// pages it really cropped moved so that they stay over their own content.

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
  const before = getDocEntry(tabId)?.working?.graph;
  await cropPages(tabId, pages, rect);
  const after = getDocEntry(tabId)?.working?.graph;
  // A page the edit left alone (too small a crop, a busy document) keeps the same record.
  const cropped = new Set(
    pages.filter((page) => after && after[page - 1] && after[page - 1] !== before?.[page - 1]),
  );
  const annots = useAnnotStore.getState();
  annots.setTool('select');
  if (cropped.size === 0) return;
  annots.offsetAnnots(tabId, [...cropped], -rect.x, -rect.y);
  useAppStore
    .getState()
    .showToast(
      allPages
        ? 'Cropped all pages — Ctrl+Z restores the full pages'
        : 'Page cropped — Ctrl+Z restores the full page',
    );
}
