import { useEffect, useState } from 'react';
import { templateThumbnail, type Thumbnail } from './thumbnails';

/** The template's thumbnail once drawn; null while it is on its way. */
export function useThumbnail(path: string, width: number): Thumbnail | null {
  const key = `${width}:${path}`;
  const [drawn, setDrawn] = useState<{ key: string; thumbnail: Thumbnail } | null>(null);
  useEffect(() => {
    let live = true;
    void templateThumbnail(path, width).then((thumbnail) => {
      if (live) setDrawn({ key: `${width}:${path}`, thumbnail });
    });
    return () => {
      live = false;
    };
  }, [path, width]);
  return drawn?.key === key ? drawn.thumbnail : null;
}
