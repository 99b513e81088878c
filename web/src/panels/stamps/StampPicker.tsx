// The stamp picker: the stamps used last, the built-in badges and the user's
// image stamps. A pick does not place: the stamp waits in the stamp store
// for the next click on a page.

import { ImagePlus, Pencil, X } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../../document/names';
import { useAppStore } from '../../stores/appStore';
import {
  BUILT_IN_STAMPS,
  datedStampLabel,
  imageRecentKey,
  recentStampKey,
  type BadgeStamp,
  type SavedStamp,
} from '../../stores/libraries';
import { useStampStore } from '../../stores/stampStore';
import { chooseImagePath, IMPORT_FAILED, readLibraryImage } from '../libraryImage';
import { Popover, PopoverHeading } from '../Popover';
import { recentTiles, type StampTile } from './recentTiles';

function pick(tile: StampTile, onClose: () => void): void {
  const store = useStampStore.getState();
  if (tile.kind === 'badge') {
    store.setPlacing({
      kind: 'badge',
      label: datedStampLabel(tile.badge),
      color: tile.badge.color,
    });
    store.touchRecent(recentStampKey(tile.badge));
  } else {
    const { dataUrl, width, height } = tile.stamp;
    store.setPlacing({ kind: 'image', dataUrl, width, height });
    store.touchRecent(imageRecentKey(tile.stamp));
  }
  onClose();
}

function BadgeButton({ badge, onPick }: { badge: BadgeStamp; onPick: () => void }) {
  const text = badge.dated ? `${badge.label} {date}` : badge.label;
  return (
    <button
      type="button"
      title={`Place ${text}`}
      className="rounded-md border-2 px-2 py-1 text-[10px] font-bold tracking-wide hover:bg-surface-3"
      style={{ borderColor: badge.color, color: badge.color }}
      onClick={onPick}
    >
      {text}
    </button>
  );
}

function ImageButton(props: { stamp: SavedStamp; size: 'recent' | 'custom'; onPick: () => void }) {
  const look = props.size === 'recent' ? 'h-7 max-w-20' : 'h-9 max-w-24';
  return (
    <button
      type="button"
      title={`Place ${props.stamp.name}`}
      className="rounded-md border border-edge p-1 hover:bg-surface-3"
      onClick={props.onPick}
    >
      <img src={props.stamp.dataUrl} alt={props.stamp.name} className={`${look} object-contain`} />
    </button>
  );
}

function CustomTile(props: {
  stamp: SavedStamp;
  editing: boolean;
  onEdit: (editing: boolean) => void;
  onPick: () => void;
}) {
  const { stamp } = props;
  if (props.editing) {
    return (
      <input
        autoFocus
        aria-label="Stamp name"
        defaultValue={stamp.name}
        className="w-24 rounded border border-edge bg-surface-1 px-1 text-[10px]"
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
        }}
        onBlur={(event) => {
          useStampStore.getState().renameStamp(stamp.id, event.currentTarget.value || stamp.name);
          props.onEdit(false);
        }}
      />
    );
  }
  const corner =
    'grid size-4 place-items-center rounded-full bg-surface-3 text-ink-muted hover:text-ink';
  return (
    <div className="group relative" data-stamp-id={stamp.id}>
      <ImageButton stamp={stamp} size="custom" onPick={props.onPick} />
      <div className="absolute -right-1 -top-1 hidden gap-0.5 group-hover:flex">
        <button type="button" title="Rename" className={corner} onClick={() => props.onEdit(true)}>
          <Pencil size={9} />
        </button>
        <button
          type="button"
          title="Delete"
          className={corner}
          onClick={() => useStampStore.getState().deleteStamp(stamp.id)}
        >
          <X size={9} />
        </button>
      </div>
    </div>
  );
}

async function importStamp(): Promise<void> {
  const path = await chooseImagePath();
  if (!path) return;
  try {
    const image = await readLibraryImage(path);
    useStampStore.getState().addStamp({ id: crypto.randomUUID(), ...image });
  } catch (error) {
    console.error('Stamp import failed', error);
    useAppStore.getState().showToast(IMPORT_FAILED + errorText(error));
  }
}

export function StampPicker({ onClose }: { onClose: () => void }) {
  const stamps = useStampStore((state) => state.stamps);
  const recentKeys = useStampStore((state) => state.recentStamps);
  const [editing, setEditing] = useState<string | null>(null);
  const recents = recentTiles(recentKeys, stamps);

  return (
    <Popover label="Stamps" width={320} onClose={onClose}>
      {recents.length > 0 ? (
        <section className="mb-3" data-section="recent">
          <PopoverHeading>Recent</PopoverHeading>
          <div className="flex flex-wrap gap-1.5">
            {recents.map((tile) =>
              tile.kind === 'badge' ? (
                <BadgeButton key={tile.key} badge={tile.badge} onPick={() => pick(tile, onClose)} />
              ) : (
                <ImageButton
                  key={tile.key}
                  stamp={tile.stamp}
                  size="recent"
                  onPick={() => pick(tile, onClose)}
                />
              ),
            )}
          </div>
        </section>
      ) : null}
      <section data-section="stamps">
        <PopoverHeading>Stamps</PopoverHeading>
        <div className="flex flex-wrap gap-1.5">
          {BUILT_IN_STAMPS.map((badge) => (
            <BadgeButton
              key={recentStampKey(badge)}
              badge={badge}
              onPick={() => pick({ kind: 'badge', key: '', badge }, onClose)}
            />
          ))}
        </div>
      </section>
      <section className="mt-3" data-section="custom">
        <PopoverHeading>Custom</PopoverHeading>
        <div className="flex flex-wrap items-center gap-1.5">
          {stamps.map((stamp) => (
            <CustomTile
              key={stamp.id}
              stamp={stamp}
              editing={editing === stamp.id}
              onEdit={(on) => setEditing(on ? stamp.id : null)}
              onPick={() => pick({ kind: 'image', key: '', stamp }, onClose)}
            />
          ))}
          <button
            type="button"
            title="Import PNG/JPG as a stamp (transparent PNG supported)"
            className="flex items-center gap-1 rounded-md border border-dashed border-edge-strong px-2 py-1 text-[10px] text-ink-muted hover:bg-surface-3"
            onClick={() => void importStamp()}
          >
            <ImagePlus size={12} />
            Import…
          </button>
          {stamps.length === 0 ? (
            <span className="text-[10px] text-ink-faint">
              e.g. your company logo or an inspection seal
            </span>
          ) : null}
        </div>
      </section>
    </Popover>
  );
}
