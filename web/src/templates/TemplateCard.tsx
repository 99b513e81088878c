import type { TemplateEntry } from './library';
import { ThumbnailImage } from './ThumbnailImage';
import { CARD_THUMBNAIL_WIDTH } from './thumbnails';
import { useThumbnail } from './useThumbnail';

/** The start page's card for one built-in template. */
export function TemplateCard({ t, onOpen }: { t: TemplateEntry; onOpen: () => void }) {
  const thumbnail = useThumbnail(t.path, CARD_THUMBNAIL_WIDTH);
  return (
    <button
      type="button"
      title={`Open a copy of ${t.name}`}
      className="flex w-[144px] shrink-0 flex-col gap-1.5 rounded-lg border border-edge bg-surface-1 p-2 text-left hover:border-accent"
      onClick={onOpen}
      data-template-card={t.file}
    >
      <ThumbnailImage thumbnail={thumbnail} height={128} />
      <span className="truncate text-[12px] text-ink">{t.name}</span>
    </button>
  );
}
