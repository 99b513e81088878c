import { ImageOff, Sparkles, X } from 'lucide-react';
import { memo, useEffect, useMemo, useState, type ReactNode } from 'react';
import { Button } from '../ui/Button';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import {
  clearPair,
  inFilter,
  makeRole,
  moveSet,
  movePhoto,
  pairLabels,
  pairPhotos,
  removePhoto,
  roleMoveAllowed,
  roleText,
  sortedByTime,
  sortedByTitle,
  toggleStandalone,
  type BoardFilter,
} from './board';
import { patchBuilder, updatePhotos, usePackageBuilder } from './builderStore';
import { itemTitle, photoSets, type PackageItem } from './items';
import { addPhotos, autoCaptionPhotos, makePreviews, pairPhotosBy } from './photoActions';

const CARD_WIDTHS = { small: 150, medium: 230, large: 340 };
type CardSize = keyof typeof CARD_WIDTHS;

const FILTERS: { key: BoardFilter; label: string }[] = [
  { key: 'all', label: 'All' },
  { key: 'paired', label: 'Paired' },
  { key: 'auto', label: 'Auto' },
  { key: 'standalone', label: 'Not pair' },
];

function Picture({ photo, className }: { photo: PackageItem | undefined; className: string }) {
  if (!photo?.previewUrl) {
    return (
      <div className={`grid place-items-center bg-surface-3 text-ink-faint ${className}`}>
        <ImageOff size={22} />
      </div>
    );
  }
  // Only the cards scrolled near view decode their pictures: a board of a hundred photos holds a few.
  return (
    <img src={photo.previewUrl} alt="" loading="lazy" decoding="async" className={className} />
  );
}

function Segmented<T extends string>({
  options,
  value,
  onChange,
  label,
}: {
  options: { key: T; label: ReactNode }[];
  value: T;
  onChange: (value: T) => void;
  label: string;
}) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex overflow-hidden rounded-md border border-edge"
    >
      {options.map((option) => (
        <button
          key={option.key}
          type="button"
          aria-pressed={value === option.key}
          onClick={() => onChange(option.key)}
          className={`h-7 px-2 text-[12px] ${value === option.key ? 'bg-accent text-accent-ink' : 'hover:bg-surface-3'}`}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

interface Pairing {
  source: string;
  candidate: string;
  setSource: (id: string) => void;
  setCandidate: (id: string) => void;
}

function pairAndSelect(a: string, b: string, pairing: Pairing) {
  updatePhotos((photos) => pairPhotos(photos, a, b));
  patchBuilder({ selectedPhotoId: b });
  pairing.setSource('');
  pairing.setCandidate('');
}

// A caption typed into the inspector changes one photo: the other cards keep their render.
const PhotoCard = memo(function PhotoCard({
  photo,
  index,
  role,
  pairedLayout,
  selected,
  pairing,
}: {
  photo: PackageItem;
  index: number;
  role: string;
  pairedLayout: boolean;
  selected: boolean;
  pairing: Pairing;
}) {
  const select = () => {
    if (pairedLayout && pairing.source && pairing.source !== photo.id) {
      pairing.setCandidate(photo.id);
    }
    patchBuilder({ selectedPhotoId: photo.id });
  };
  const border =
    pairing.source === photo.id
      ? 'border-blue-500'
      : pairing.candidate === photo.id
        ? 'border-green-500'
        : selected
          ? 'border-accent'
          : 'border-edge';
  const act = (action: () => void) => (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <li
      data-photo-card={photo.id}
      className={`overflow-hidden rounded-lg border-2 bg-surface-1 ${border}`}
    >
      <div className="relative cursor-pointer" onClick={select}>
        <Picture photo={photo} className="aspect-[4/3] w-full object-cover" />
        {pairedLayout && (
          <div className="absolute top-1.5 right-1.5 flex gap-1">
            {pairing.source && pairing.source !== photo.id ? (
              <Button
                tone="primary"
                className="h-6 px-2 text-[11px]"
                onClick={act(() => pairAndSelect(pairing.source, photo.id, pairing))}
              >
                Pair with this
              </Button>
            ) : (
              <Button
                className="h-6 px-2 text-[11px]"
                disabled={photo.standalone}
                onClick={act(() => {
                  pairing.setSource(photo.id);
                  pairing.setCandidate('');
                  patchBuilder({ selectedPhotoId: photo.id });
                })}
              >
                Choose pair
              </Button>
            )}
            <Button
              className="h-6 px-2 text-[11px]"
              onClick={act(() => {
                updatePhotos((photos) => toggleStandalone(photos, photo.id));
                pairing.setSource('');
                pairing.setCandidate('');
                patchBuilder({ selectedPhotoId: photo.id });
              })}
            >
              {photo.standalone ? 'Use pair' : 'Solo'}
            </Button>
          </div>
        )}
      </div>
      <div className="px-2 py-1.5 text-[12px]">
        {pairedLayout && (
          <div data-role-text className="font-semibold text-accent">
            {role}
          </div>
        )}
        <div className="flex items-center gap-1.5">
          <span data-card-title className="truncate">
            {index + 1}. {itemTitle(photo)}
          </span>
          {photo.hasGps === false && (
            <span className="shrink-0 rounded bg-amber-500/20 px-1 text-[10px] font-semibold text-amber-600">
              NO GPS
            </span>
          )}
          {photo.unavailable && (
            <span className="shrink-0 rounded bg-red-500/20 px-1 text-[10px] font-semibold text-red-500">
              Unavailable
            </span>
          )}
          {pairedLayout && photo.pairId && <span className="text-ink-muted">grouped</span>}
        </div>
      </div>
    </li>
  );
});

function Inspector({
  photo,
  role,
  pairedLayout,
  pairing,
}: {
  photo: PackageItem | undefined;
  role: string;
  pairedLayout: boolean;
  pairing: Pairing;
}) {
  const photos = usePackageBuilder((state) => state.photos);
  if (!photo) return <aside className="w-[max(400px,28vw)] shrink-0 border-l border-edge" />;
  const update = (change: Partial<PackageItem>) =>
    updatePhotos((list) =>
      list.map((entry) => (entry.id === photo.id ? { ...entry, ...change } : entry)),
    );
  const clearSource = () => {
    pairing.setSource('');
    pairing.setCandidate('');
  };
  const sets = photoSets(photos);
  const setIndex = sets.findIndex((set) => set.some((entry) => entry.id === photo.id));
  const index = photos.indexOf(photo);
  const [atStart, atEnd] = pairedLayout
    ? [setIndex <= 0, setIndex === sets.length - 1]
    : [index === 0, index === photos.length - 1];
  const move = (delta: -1 | 1) =>
    updatePhotos((list) => (pairedLayout ? moveSet : movePhoto)(list, photo.id, delta));
  const source = photos.find((entry) => entry.id === pairing.source);
  const candidate = photos.find((entry) => entry.id === pairing.candidate);
  return (
    <aside
      data-inspector
      className="grid w-[max(400px,28vw)] shrink-0 content-start gap-3 overflow-auto border-l border-edge p-4 text-[13px]"
    >
      {pairedLayout && source && (
        <section className="rounded-lg border border-edge p-3">
          <div className="mb-2 font-semibold">Pair compare</div>
          <div className="flex gap-2">
            <figure className="flex-1">
              <Picture photo={source} className="aspect-[4/3] w-full rounded object-cover" />
              <figcaption>Before</figcaption>
            </figure>
            <figure className="flex-1">
              <Picture photo={candidate} className="aspect-[4/3] w-full rounded object-cover" />
              <figcaption>{candidate ? 'After' : 'Select photo'}</figcaption>
            </figure>
          </div>
          <div className="mt-2 flex gap-2">
            <Button
              tone="primary"
              disabled={!candidate}
              onClick={() => candidate && pairAndSelect(source.id, candidate.id, pairing)}
            >
              Confirm pair
            </Button>
            <Button onClick={clearSource}>Cancel</Button>
          </div>
        </section>
      )}
      <Picture photo={photo} className="max-h-[40vh] w-full rounded object-contain" />
      <label className="flex flex-col gap-1">
        <span className="text-[11px] font-semibold tracking-wide text-ink-muted uppercase">
          Photo title
        </span>
        <input
          value={photo.label}
          placeholder="North elevation"
          onChange={(event) => update({ label: event.target.value })}
          className="h-8 rounded-md border border-edge bg-surface-1 px-2"
        />
      </label>
      {pairedLayout && (
        <section className="rounded-lg border border-edge p-3">
          <div className="font-semibold">Before / after pairing</div>
          <div className="text-accent">{role}</div>
          <p className="my-1 text-[12px] text-ink-muted">
            Pair far-apart photos without moving them, or mark one as not a pair for crane,
            equipment, or general site photos.
          </p>
          <div className="flex flex-wrap gap-1.5">
            <Button
              onClick={() => {
                updatePhotos((list) => toggleStandalone(list, photo.id));
                clearSource();
              }}
            >
              {photo.standalone ? 'Use in pairs' : 'Not a pair'}
            </Button>
            <Button
              disabled={photo.standalone}
              onClick={() => {
                pairing.setSource(pairing.source === photo.id ? '' : photo.id);
                pairing.setCandidate('');
              }}
            >
              {pairing.source === photo.id ? 'Cancel pair select' : 'Choose pair'}
            </Button>
            {photo.pairId && (
              <Button
                onClick={() => {
                  updatePhotos((list) => clearPair(list, photo.id));
                  clearSource();
                }}
              >
                Clear pair
              </Button>
            )}
            <Button
              disabled={!roleMoveAllowed(photos, photo.id, 'before')}
              onClick={() => updatePhotos((list) => makeRole(list, photo.id, 'before'))}
            >
              Make before
            </Button>
            <Button
              disabled={!roleMoveAllowed(photos, photo.id, 'after')}
              onClick={() => updatePhotos((list) => makeRole(list, photo.id, 'after'))}
            >
              Make after
            </Button>
          </div>
        </section>
      )}
      <label className="flex flex-col gap-1">
        <span className="text-[11px] font-semibold tracking-wide text-ink-muted uppercase">
          Caption
        </span>
        <textarea
          value={photo.caption ?? ''}
          placeholder="Optional note for the final packet"
          onChange={(event) => update({ caption: event.target.value })}
          className="min-h-16 rounded-md border border-edge bg-surface-1 px-2 py-1"
        />
      </label>
      <div className="flex gap-1.5">
        <Button disabled={atStart} onClick={() => move(-1)}>
          {pairedLayout ? 'Move set earlier' : 'Move earlier'}
        </Button>
        <Button disabled={atEnd} onClick={() => move(1)}>
          {pairedLayout ? 'Move set later' : 'Move later'}
        </Button>
      </div>
      <Button
        tone="danger"
        onClick={() => {
          if (photo.previewUrl) URL.revokeObjectURL(photo.previewUrl);
          updatePhotos((list) => removePhoto(list, photo.id));
        }}
      >
        Remove photo
      </Button>
      <div className="text-[11px] break-all text-ink-muted">{photo.path}</div>
    </aside>
  );
}

function MessageBox({
  tone,
  text,
  onClose,
}: {
  tone: 'notice' | 'error';
  text: string;
  onClose: () => void;
}) {
  const colours =
    tone === 'error'
      ? 'border-red-500/50 bg-red-500/10 text-red-500'
      : 'border-blue-500/50 bg-blue-500/10 text-blue-500';
  return (
    <div
      role={tone === 'error' ? 'alert' : 'note'}
      data-board-message={tone}
      className={`flex items-start gap-2 rounded-md border px-3 py-2 text-[12px] ${colours}`}
    >
      <span className="flex-1">{text}</span>
      <button type="button" aria-label="Dismiss" onClick={onClose}>
        <X size={14} />
      </button>
    </div>
  );
}

/** The photos view of the Package Builder: cards of the package's photos and the selected one's inspector. */
export function PhotoBoard() {
  const photos = usePackageBuilder((state) => state.photos);
  const selectedId = usePackageBuilder((state) => state.selectedPhotoId);
  const layout = usePackageBuilder((state) => state.options.photoLayout);
  const aiBusy = usePackageBuilder((state) => state.aiBusy);
  const aiError = usePackageBuilder((state) => state.aiError);
  const aiNotice = usePackageBuilder((state) => state.aiNotice);
  const [source, setSource] = useState('');
  const [candidate, setCandidate] = useState('');
  const [filter, setFilter] = useState<BoardFilter>('all');
  const [cardSize, setCardSize] = useState<CardSize>('medium');
  const pairing = useMemo(
    () => ({ source, candidate, setSource, setCandidate }),
    [source, candidate],
  );
  const pairedLayout = layout === 'before-after';

  useEffect(() => {
    void makePreviews();
    if (!photos.some((photo) => photo.id === selectedId)) {
      patchBuilder({ selectedPhotoId: photos[0]?.id ?? '' });
    }
  }, [photos, selectedId]);

  if (photos.length === 0) {
    return (
      <div className="grid flex-1 place-items-center text-center">
        <div className="flex flex-col items-center gap-2">
          <div className="text-[15px] font-semibold">Add job photos</div>
          <p className="max-w-sm text-[13px] text-ink-muted">
            Photos are kept separate from documents so large closeout sets are easier to scan.
          </p>
          <Button tone="primary" onClick={() => void addPhotos()}>
            Add photos
          </Button>
        </div>
      </div>
    );
  }

  const labels = pairLabels(photos);
  const selected = photos.find((photo) => photo.id === selectedId);
  const sourcePhoto = photos.find((photo) => photo.id === source);
  const missingGps = photos.filter((photo) => photo.hasGps === false).length;
  const shown = pairedLayout
    ? photos.filter((photo) => inFilter(photo, labels.get(photo.id), filter))
    : photos;
  const busy = aiBusy !== null;

  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex min-w-0 flex-1 flex-col gap-2 overflow-hidden p-3">
        <div className="flex flex-wrap items-center gap-2">
          <div className="mr-auto">
            <div className="text-[14px] font-semibold">Photo board</div>
            <div
              data-board-status
              aria-busy={busy}
              className="flex items-center gap-1.5 text-[12px] text-ink-muted"
            >
              {busy ? (
                <>
                  <PaintedSpinner size={13} />
                  {aiBusy}
                  <Button
                    className="h-6 px-2 text-[11px]"
                    onClick={() => patchBuilder({ stopRequested: true })}
                  >
                    Stop
                  </Button>
                </>
              ) : sourcePhoto ? (
                `Select candidates for ${itemTitle(sourcePhoto)}, then confirm the match.`
              ) : (
                'Click a photo to preview, caption, remove, or move it.'
              )}
            </div>
          </div>
          <Button disabled={busy} onClick={() => void autoCaptionPhotos()}>
            <Sparkles size={14} />
            Auto-caption
          </Button>
          <Button disabled={busy || photos.length < 2} onClick={() => void pairPhotosBy('auto')}>
            Auto-pair
          </Button>
          <Button disabled={busy || photos.length < 2} onClick={() => void pairPhotosBy('ai')}>
            <Sparkles size={14} />
            AI pair
          </Button>
          {pairedLayout && (
            <Segmented
              label="Filter"
              value={filter}
              onChange={setFilter}
              options={FILTERS.map(({ key, label }) => ({
                key,
                label: `${label} ${photos.filter((photo) => inFilter(photo, labels.get(photo.id), key)).length}`,
              }))}
            />
          )}
          <Segmented
            label="Card size"
            value={cardSize}
            onChange={setCardSize}
            options={[
              { key: 'small', label: 'S' },
              { key: 'medium', label: 'M' },
              { key: 'large', label: 'L' },
            ]}
          />
          <Button onClick={() => updatePhotos(sortedByTitle)}>Sort A-Z</Button>
          {photos.some((photo) => photo.takenAt !== undefined) && (
            <Button onClick={() => updatePhotos(sortedByTime)}>Sort by time</Button>
          )}
        </div>
        {missingGps > 0 && (
          <div data-missing-gps className="text-[12px] text-amber-600">
            {missingGps} photo{missingGps === 1 ? '' : 's'} missing GPS data — carriers often
            require it; check the camera's location setting.
          </div>
        )}
        {aiNotice && !aiError && (
          <MessageBox
            tone="notice"
            text={aiNotice}
            onClose={() => patchBuilder({ aiNotice: null })}
          />
        )}
        {aiError && (
          <MessageBox tone="error" text={aiError} onClose={() => patchBuilder({ aiError: null })} />
        )}
        {pairedLayout && sourcePhoto && (
          <div className="flex items-center gap-2 rounded-md border border-blue-500/50 bg-blue-500/10 px-3 py-2 text-[12px]">
            <span className="flex-1">
              Pairing: {itemTitle(sourcePhoto)}. Click "Pair with this" on the matching photo.
            </span>
            <Button
              className="h-6 px-2 text-[11px]"
              onClick={() => {
                setSource('');
                setCandidate('');
              }}
            >
              Cancel pairing
            </Button>
          </div>
        )}
        <ul
          data-photo-grid
          className="grid min-h-0 flex-1 auto-rows-max content-start gap-2 overflow-auto"
          style={{
            gridTemplateColumns: `repeat(auto-fill, minmax(${CARD_WIDTHS[cardSize]}px, 1fr))`,
          }}
        >
          {shown.map((photo) => (
            <PhotoCard
              key={photo.id}
              photo={photo}
              index={photos.indexOf(photo)}
              role={roleText(photo, labels.get(photo.id))}
              pairedLayout={pairedLayout}
              selected={photo.id === selectedId}
              pairing={pairing}
            />
          ))}
        </ul>
      </div>
      <Inspector
        photo={selected}
        role={selected ? roleText(selected, labels.get(selected.id)) : ''}
        pairedLayout={pairedLayout}
        pairing={pairing}
      />
    </div>
  );
}
