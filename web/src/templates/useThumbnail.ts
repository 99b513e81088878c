import { useEffect, useState } from 'react';
import { afterNextPaint } from '../ui/afterPaint';
import { templateThumbnail, type Thumbnail } from './thumbnails';

/** The template's thumbnail once drawn; null while it is on its way. */
export function useThumbnail(path: string, width: number): Thumbnail | null {
  const key = `${width}:${path}`;
  const [drawn, setDrawn] = useState<{ key: string; thumbnail: Thumbnail } | null>(null);
  useEffect(() => {
    const wanted = new AbortController();
    // The cards show first; their pictures follow.
    void afterNextPaint()
      .then(() => (wanted.signal.aborted ? null : templateThumbnail(path, width, wanted.signal)))
      .then((thumbnail) => {
        if (thumbnail && !wanted.signal.aborted) setDrawn({ key: `${width}:${path}`, thumbnail });
      });
    return () => wanted.abort();
  }, [path, width]);
  return drawn?.key === key ? drawn.thumbnail : null;
}
