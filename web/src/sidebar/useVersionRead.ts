import { useEffect, useState } from 'react';

/**
 * The answer of `read` for this tab and version, or `initial` until it comes;
 * an answer that arrives after the tab or version changed, or after
 * unmounting, is dropped.
 */
export function useVersionRead<T>(
  read: (tabId: string, version: number) => Promise<T>,
  tabId: string,
  version: number,
  initial: T,
  reloads = 0,
): T {
  const [answer, setAnswer] = useState<{ key: string; value: T } | null>(null);
  const key = `${tabId}|${version}`;
  useEffect(() => {
    let current = true;
    void read(tabId, version).then((value) => {
      if (current) setAnswer({ key, value });
    });
    return () => {
      current = false;
    };
  }, [read, tabId, version, key, reloads]);
  return answer?.key === key ? answer.value : initial;
}
