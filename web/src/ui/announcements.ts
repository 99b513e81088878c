// Where drag-and-drop announcements for screen readers live.

import { useEffect, useState } from 'react';

/**
 * A region after the page's own content, so that the toast stays the
 * window's first status region.
 */
export function useAnnouncementHost(): Element {
  const [host] = useState(() => document.createElement('div'));
  useEffect(() => {
    document.body.append(host);
    return () => host.remove();
  }, [host]);
  return host;
}
