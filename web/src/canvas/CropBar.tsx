// The bar under a pending crop rectangle: crop this page, every page, or not.

import type { Box } from '../markup';
import { cropBarPosition } from './crop';

interface Props {
  rect: Box;
  pageW: number;
  pageH: number;
  scale: number;
  onCrop: (allPages: boolean) => void;
  onCancel: () => void;
}

export function CropBar({ rect, pageW, pageH, scale, onCrop, onCancel }: Props) {
  const outlined = 'rounded border border-edge px-2 py-1 hover:bg-surface-3';
  return (
    <div
      role="toolbar"
      aria-label="Crop"
      className="absolute z-10 flex gap-1.5 rounded-lg border border-edge bg-surface-2 p-1.5 text-[11px] text-ink shadow-lg"
      style={cropBarPosition(rect, pageW, pageH, scale)}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <button
        type="button"
        className="rounded bg-accent px-2 py-1 font-bold text-accent-ink hover:bg-accent-hover"
        onClick={() => onCrop(false)}
      >
        Crop page
      </button>
      <button type="button" className={outlined} onClick={() => onCrop(true)}>
        All pages
      </button>
      <button type="button" className={`${outlined} text-ink-muted`} onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
