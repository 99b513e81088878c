import { useEffect, useState } from 'react';

/**
 * The answer of `read` for this tab and version. Until it comes, the tab's
 * answer for its previous version stands (else `initial`), so a page edit does
 * not empty the sidebar's tabs and panels for a moment; an answer that arrives
 * after the tab or version changed, or after unmounting, is dropped.
 */
export function useVersionRead<T>(
  read: (tabId: string, version: number) => Promise<T>,
  tabId: string,
  version: number,
  initial: T,
  reloads = 0,
): T {
  const [answer, setAnswer] = useState<{ tabId: string; value: T } | null>(null);
  useEffect(() => {
    let current = true;
    void read(tabId, version).then((value) => {
      if (current) setAnswer({ tabId, value });
    });
    return () => {
      current = false;
    };
  }, [read, tabId, version, reloads]);
  return answer?.tabId === tabId ? answer.value : initial;
}
