import type { Thumbnail } from './thumbnails';

/** The top of page 1 on white, cropped to the card; a pulsing grey block while there is none, a still one naming a file that is gone. */
export function ThumbnailImage({
  thumbnail,
  height,
}: {
  thumbnail: Thumbnail | null;
  height: number;
}) {
  const style = { height };
  if (thumbnail?.state === 'image') {
    return (
      <div className="w-full overflow-hidden rounded-sm bg-white" style={style}>
        <img src={thumbnail.url} alt="" draggable={false} className="w-full" />
      </div>
    );
  }
  return (
    <div
      className={`grid w-full place-items-center rounded-sm bg-surface-3 text-[11px] text-ink-muted ${
        thumbnail?.state === 'missing' ? '' : 'animate-pulse'
      }`}
      style={style}
      data-thumbnail-missing={thumbnail?.state === 'missing' ? '' : undefined}
    >
      {thumbnail?.state === 'missing' && 'File missing'}
    </div>
  );
}
