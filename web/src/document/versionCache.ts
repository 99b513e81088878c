// Things read from an open document for display, kept per tab for one document
// version: every caller of the same version shares one read, and a new version
// reads again. Entries go with the tab's document.

import { forgetWithDoc } from './registry';

export type VersionCache<T, A extends unknown[]> = (
  tabId: string,
  version: number,
  ...args: A
) => Promise<T>;

export function versionCache<T, A extends unknown[] = []>(
  read: (tabId: string, ...args: A) => Promise<T>,
): VersionCache<T, A> {
  const entries = new Map<string, { version: number; value: Promise<T> }>();
  forgetWithDoc((tabId) => entries.delete(tabId));
  return (tabId, version, ...args) => {
    const entry = entries.get(tabId);
    if (entry?.version === version) return entry.value;
    const value = read(tabId, ...args);
    entries.set(tabId, { version, value });
    return value;
  };
}
