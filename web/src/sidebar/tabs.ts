import type { SidebarTab } from '../stores/types';

export interface SidebarContent {
  outline: number;
  layers: number;
  comments: number;
}

/** The tabs that have something to show, Pages always first. */
export function availableTabs({ outline, layers, comments }: SidebarContent): SidebarTab[] {
  const tabs: SidebarTab[] = ['pages'];
  if (outline > 0) tabs.push('bookmarks');
  if (layers > 0) tabs.push('layers');
  if (comments > 0) tabs.push('comments');
  return tabs;
}

/** The chosen tab while it has content, else Pages; the choice itself is kept for later. */
export function shownTab(chosen: SidebarTab, available: readonly SidebarTab[]): SidebarTab {
  return available.includes(chosen) ? chosen : 'pages';
}
