import { ArrowDown, ArrowUp, Camera, Link2, Sparkles, Trash2, Unlink2 } from 'lucide-react';
import { memo, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { isAiConfigured } from '../ai/client';
import { errorText, counted } from '../document/names';
import { openPdfBytes } from '../document/open';
import { nextTurn, phase, phaseToNextTurn } from '../document/phases';
import { endWriterOnceFree, runWriter } from '../document/writer/client';
import { readBuilderFonts } from '../fonts/windowsFontLoader';
import { openDialog } from '../native';
import { useAppStore } from '../stores/appStore';
import { whenTypingPauses } from '../stores/whenTypingPauses';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { afterNextPaint } from '../ui/afterPaint';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { useLineShown, useLineText, useNewTextLine, type TextLine } from '../ui/textLine';
import { aiPairPhotos } from './aiPairing';
import { captionPhotoBytes } from './captions';
import { autoPairPhotos, type PhotoMatchItem, type PhotoPair, type PhotoPairing } from './pairing';
import {
  importPhotos,
  photoMeta,
  ReportSession,
  revokeThumbnails,
  type DialogPhoto,
} from './photoImport';
import { type PhotoReportSettings, type PhotosPerPage, type ReportPhoto } from './report';
import {
  captionPrompt,
  DEFAULT_SETTINGS,
  loadReportState,
  reportFileName,
  saveReportState,
  withPreset,
  type PhotoReportPreset,
  type PhotoReportState,
} from './reportSettings';
import { inPairingOrder, moved, pairRoles, withoutPhoto, type PairRole } from './reportList';

const PHOTO_FILTER = { name: 'Photos', extensions: ['jpg', 'jpeg', 'png', 'heic', 'heif'] };
const PER_PAGE: PhotosPerPage[] = [1, 2, 4, 6];
const AI_FIRST = (task: string) => `Set up the AI first (AI button in the toolbar) to ${task}.`;

const toast = (text: string) => useAppStore.getState().showToast(text);

function matchItems(photos: readonly DialogPhoto[]): PhotoMatchItem[] {
  return photos.map((photo) => ({
    id: photo.id,
    label: photo.fileName,
    path: photo.jpegPath,
    meta: photoMeta(photo),
  }));
}

/** What a row's buttons and caption do, to the photo of the id given. */
interface RowActions {
  caption: (id: string, text: string) => void;
  move: (id: string, delta: -1 | 1) => void;
  remove: (id: string) => void;
  pairNext: (id: string) => void;
  unpair: (id: string) => void;
}

interface RowProps {
  photo: DialogPhoto;
  index: number;
  count: number;
  role: PairRole | undefined;
  canPairNext: boolean;
  actions: RowActions;
}

const ICON_BUTTON =
  'grid size-7 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink disabled:opacity-30 disabled:pointer-events-none';

// Redrawn only when what it shows changes: a build's start, or a caption typed in another row, left the 200 rows
// of a large report to be drawn again for nothing.
const PhotoRow = memo(function PhotoRow({
  photo,
  index,
  count,
  role,
  canPairNext,
  actions,
}: RowProps) {
  return (
    <li
      data-photo-row
      className="flex items-center gap-2 border-b border-edge py-1.5 last:border-b-0"
    >
      <img
        src={photo.thumbUrl}
        alt=""
        loading="lazy"
        decoding="async"
        className="size-14 shrink-0 rounded border border-edge bg-surface-3 object-cover"
      />
      <div className="min-w-0 flex-1">
        <input
          value={photo.caption}
          placeholder="Caption…"
          onChange={(event) => actions.caption(photo.id, event.target.value)}
          className="h-7 w-full rounded border border-edge bg-surface-1 px-2 text-[13px]"
        />
        <div className="mt-0.5 flex gap-2 truncate text-[11px] text-ink-muted">
          <span data-photo-line className="truncate">
            {photo.fileName} · {photo.takenAt ?? 'date unknown'}
          </span>
          {role && (
            <span data-pair-tag className="shrink-0 font-semibold text-accent">
              Pair {role.number} · {role.role}
            </span>
          )}
        </div>
      </div>
      {role ? (
        <button
          type="button"
          title="Unpair"
          className={ICON_BUTTON}
          onClick={() => actions.unpair(photo.id)}
        >
          <Unlink2 size={14} />
        </button>
      ) : (
        <button
          type="button"
          title="Pair with the next photo (this one before, that one after)"
          disabled={!canPairNext}
          className={ICON_BUTTON}
          onClick={() => actions.pairNext(photo.id)}
        >
          <Link2 size={14} />
        </button>
      )}
      <button
        type="button"
        title="Move up"
        disabled={index === 0}
        className={ICON_BUTTON}
        onClick={() => actions.move(photo.id, -1)}
      >
        <ArrowUp size={14} />
      </button>
      <button
        type="button"
        title="Move down"
        disabled={index === count - 1}
        className={ICON_BUTTON}
        onClick={() => actions.move(photo.id, 1)}
      >
        <ArrowDown size={14} />
      </button>
      <button
        type="button"
        title="Remove"
        className={ICON_BUTTON}
        onClick={() => actions.remove(photo.id)}
      >
        <Trash2 size={14} />
      </button>
    </li>
  );
});

function TextSetting({
  value,
  placeholder,
  onChange,
}: {
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
}) {
  return (
    <input
      value={value}
      placeholder={placeholder}
      aria-label={placeholder}
      onChange={(event) => onChange(event.target.value)}
      className="h-8 w-full rounded-md border border-edge bg-surface-1 px-2 text-[13px]"
    />
  );
}

function CheckSetting({
  checked,
  label,
  onChange,
}: {
  checked: boolean;
  label: string;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className="flex items-center gap-2 text-[13px]">
      <input
        type="checkbox"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
        className="accent-[var(--color-accent)]"
      />
      {label}
    </label>
  );
}

function SettingsColumn({
  settings,
  presets,
  onChange,
  onSavePreset,
}: {
  settings: PhotoReportSettings;
  presets: PhotoReportPreset[];
  onChange: (change: Partial<PhotoReportSettings>) => void;
  onSavePreset: (name: string) => void;
}) {
  const [presetName, setPresetName] = useState('');
  return (
    <div className="flex w-[250px] shrink-0 flex-col gap-2 overflow-auto border-l border-edge p-4">
      <TextSetting
        value={settings.title}
        placeholder="Report title"
        onChange={(title) => onChange({ title })}
      />
      <TextSetting
        value={settings.address}
        placeholder="Property address"
        onChange={(address) => onChange({ address })}
      />
      <TextSetting
        value={settings.jobNumber}
        placeholder="Claim / job number"
        onChange={(jobNumber) => onChange({ jobNumber })}
      />
      <TextSetting
        value={settings.company}
        placeholder="Company name (footer)"
        onChange={(company) => onChange({ company })}
      />
      <div className="mt-1 text-[12px] text-ink-muted">Photos per page</div>
      <div className="flex gap-1" role="group" aria-label="Photos per page">
        {PER_PAGE.map((count) => (
          <button
            key={count}
            type="button"
            aria-pressed={settings.photosPerPage === count}
            onClick={() => onChange({ photosPerPage: count })}
            className={`h-8 flex-1 rounded-md border text-[13px] ${
              settings.photosPerPage === count
                ? 'border-accent bg-accent text-accent-ink'
                : 'border-edge hover:bg-surface-3'
            }`}
          >
            {count}
          </button>
        ))}
      </div>
      <CheckSetting
        checked={settings.stampDate}
        label="Date/time stamp (from photo EXIF)"
        onChange={(stampDate) => onChange({ stampDate })}
      />
      <CheckSetting
        checked={settings.stampGps}
        label="GPS coordinates (when present)"
        onChange={(stampGps) => onChange({ stampGps })}
      />
      <CheckSetting
        checked={settings.numbering}
        label="Photo numbering (12 of 38)"
        onChange={(numbering) => onChange({ numbering })}
      />
      {presets.length > 0 && (
        <select
          value=""
          aria-label="Apply preset"
          onChange={(event) => {
            const preset = presets.find((entry) => entry.name === event.target.value);
            if (preset) onChange(preset.settings);
          }}
          className="mt-1 h-8 rounded-md border border-edge bg-surface-1 px-1 text-[13px]"
        >
          <option value="">Apply preset…</option>
          {presets.map((preset) => (
            <option key={preset.name} value={preset.name}>
              {preset.name}
            </option>
          ))}
        </select>
      )}
      <div className="flex gap-1">
        <input
          value={presetName}
          placeholder="Preset name…"
          onChange={(event) => setPresetName(event.target.value)}
          className="h-8 min-w-0 flex-1 rounded-md border border-edge bg-surface-1 px-2 text-[13px]"
        />
        <Button
          title="Save current settings as a preset"
          disabled={presetName.trim() === ''}
          onClick={() => {
            onSavePreset(presetName.trim());
            setPresetName('');
          }}
        >
          Save
        </Button>
      </div>
    </div>
  );
}

/**
 * The settings column over the state it edits: a key typed re-renders the
 * column, not the photos, and the settings are stored once typing pauses.
 */
function ReportSettings({
  stored,
  stateRef,
}: {
  stored: PhotoReportState;
  stateRef: RefObject<PhotoReportState>;
}) {
  const [shown, setShown] = useState(stored);
  const [storing] = useState(() =>
    whenTypingPauses((next: PhotoReportState) => void saveReportState(next)),
  );
  useEffect(() => () => storing.flush(), [storing]);
  const store = (next: PhotoReportState) => {
    stateRef.current = next;
    setShown(next);
    storing.schedule(next);
  };
  return (
    <SettingsColumn
      settings={shown.last}
      presets={shown.presets}
      onChange={(change) =>
        store({ ...stateRef.current, last: { ...stateRef.current.last, ...change } })
      }
      onSavePreset={(name) =>
        store({
          ...stateRef.current,
          presets: withPreset(stateRef.current.presets, { name, settings: stateRef.current.last }),
        })
      }
    />
  );
}

const COPIES_PER_TURN = 20;

/**
 * What the writer needs of the photos, their bytes copied to be handed over: the list keeps its own for another
 * build. Copied a few at a time, they hold the page's thread far less than the writer's message copying them all.
 */
async function writerCopies(photos: readonly DialogPhoto[]): Promise<ReportPhoto[]> {
  const copies: ReportPhoto[] = [];
  for (const [i, { bytes, caption, takenAt, gps }] of photos.entries()) {
    if (i > 0 && i % COPIES_PER_TURN === 0) await nextTurn();
    copies.push({ bytes: bytes.slice(), caption, takenAt, gps });
  }
  return copies;
}

function BusyLine({ line, stop }: { line: TextLine; stop: AbortController | null }) {
  const text = useLineText(line);
  if (text === null) return null;
  return (
    <span data-report-status className="flex items-center gap-1.5 text-[12px] text-ink-muted">
      <PaintedSpinner size={14} />
      {text}
      {stop && (
        <Button onClick={() => stop.abort()} disabled={stop.signal.aborted}>
          Stop
        </Button>
      )}
    </span>
  );
}

function ReportDialog() {
  const session = useRef(new ReportSession());
  const [photos, setPhotosState] = useState<DialogPhoto[]>([]);
  const photosRef = useRef(photos);
  const [pairs, setPairs] = useState<PhotoPair[]>([]);
  const [note, setNote] = useState<string | null>(null);
  // The settings show once the stored ones are read, so that no edit is overwritten by them.
  const [stored, setStored] = useState<PhotoReportState | null>(null);
  const stateRef = useRef<PhotoReportState>({ last: DEFAULT_SETTINGS, presets: [] });
  // The busy line's progress redraws the line, not the photo list.
  const statusLine = useNewTextLine();
  const setStatus = (text: string | null) => statusLine.setState({ text });
  const [buildStop, setBuildStop] = useState<AbortController | null>(null);
  const [errors, setErrors] = useState<string[]>([]);
  // Shown in the footer after a build was stopped, until the next build starts.
  const [stopped, setStopped] = useState(false);
  const busy = useLineShown(statusLine);

  const setPhotos = (update: (current: DialogPhoto[]) => DialogPhoto[]) => {
    photosRef.current = update(photosRef.current);
    setPhotosState(photosRef.current);
  };
  // Made once, each finding its photo in the list as it is then, so that the rows need not be redrawn for them.
  const [rowActions] = useState<RowActions>(() => {
    const at = (id: string) => photosRef.current.findIndex((photo) => photo.id === id);
    return {
      caption: (id, caption) =>
        setPhotos((current) =>
          current.map((photo) => (photo.id === id ? { ...photo, caption } : photo)),
        ),
      move: (id, delta) => setPhotos((current) => moved(current, at(id), delta)),
      remove: (id) => {
        const photo = photosRef.current[at(id)];
        if (photo) URL.revokeObjectURL(photo.thumbUrl);
        setPhotos((current) => current.filter((entry) => entry.id !== id));
        setPairs((current) => withoutPhoto(current, id));
      },
      pairNext: (id) => {
        const next = photosRef.current[at(id) + 1];
        if (next) setPairs((current) => [...current, { beforeId: id, afterId: next.id }]);
      },
      unpair: (id) => setPairs((current) => withoutPhoto(current, id)),
    };
  });
  useEffect(() => {
    let live = true;
    void loadReportState().then((state) => {
      if (!live) return;
      stateRef.current = state;
      setStored(state);
    });
    return () => {
      live = false;
    };
  }, []);

  const close = () => {
    revokeThumbnails(photosRef.current);
    photosRef.current = [];
    session.current.close();
    useAppStore.getState().setPhotoReportOpen(false);
  };

  const addPhotos = async () => {
    const chosen = await openDialog({
      multiple: true,
      filters: [PHOTO_FILTER],
      title: 'Add photos',
    });
    if (chosen === null || session.current.closed) return;
    const paths = Array.isArray(chosen) ? chosen : [chosen];
    if (paths.length === 0) return;
    setStatus(`Importing 1 of ${paths.length}…`);
    const batch = await importPhotos(session.current, paths, (done, total) =>
      setStatus(`Importing ${Math.min(done + 1, total)} of ${total}…`),
    );
    if (session.current.closed) return;
    setPhotos((current) => [...current, ...batch.photos]);
    setErrors(batch.errors);
    setStatus(null);
  };

  const autoCaption = async () => {
    if (!isAiConfigured()) {
      toast(AI_FIRST('auto-caption photos'));
      return;
    }
    const targets = photosRef.current.filter((photo) => photo.caption.trim() === '');
    const prompt = captionPrompt(stateRef.current.last);
    for (const [j, target] of targets.entries()) {
      if (session.current.closed) return;
      setStatus(`Captioning photo ${j + 1} of ${targets.length}…`);
      try {
        const caption = await captionPhotoBytes(target.bytes, target.fileName, prompt);
        setPhotos((current) =>
          current.map((photo) =>
            photo.id === target.id && photo.caption.trim() === '' && caption !== ''
              ? { ...photo, caption }
              : photo,
          ),
        );
      } catch (error) {
        setErrors((current) => [
          ...current,
          `Caption failed for ${target.fileName}: ${errorText(error)}`,
        ]);
        break;
      }
    }
    setStatus(null);
  };

  const applyPairing = (pairing: PhotoPairing) => {
    setPhotos((current) => inPairingOrder(current, pairing));
    setPairs(pairing.pairs);
    setNote(
      pairing.note ??
        `${counted(pairing.pairs.length, 'pair')} matched, ${pairing.soloIds.length} solo.`,
    );
  };

  const pair = async (byAi: boolean) => {
    if (byAi && !isAiConfigured()) {
      toast(AI_FIRST('pair photos'));
      return;
    }
    setStatus(byAi ? 'The AI is matching photos…' : 'Pairing photos…');
    try {
      const items = matchItems(photosRef.current);
      const pairing = await (byAi ? aiPairPhotos(items) : autoPairPhotos(items));
      if (!session.current.closed) applyPairing(pairing);
    } catch (error) {
      setErrors([errorText(error)]);
    }
    setStatus(null);
  };

  const build = async () => {
    setStatus('Building report…');
    setStopped(false);
    const stop = new AbortController();
    setBuildStop(stop);
    try {
      const placed = await phase('report: copy the photos', () => writerCopies(photosRef.current));
      const settings = stateRef.current.last;
      const fonts = await readBuilderFonts([placed, settings]);
      const written = runWriter(
        'buildPhotoReport',
        { photos: placed, settings, fonts },
        placed.map((photo) => photo.bytes.buffer as ArrayBuffer),
        (k, n) => setStatus(`Placing photo ${k} of ${n}…`),
        stop.signal,
      );
      // A report leaves the writer's heap several times its size: the worker ends with its answer.
      endWriterOnceFree();
      const bytes = await written;
      // The dialog goes a painted frame before the report's tab comes, so that its closing and the tab's first
      // drawing are two frames rather than one long one.
      phaseToNextTurn('report: close the dialog', close);
      await afterNextPaint();
      await openPdfBytes(bytes, reportFileName(settings));
      toast(`Report built — ${counted(placed.length, 'photo')}, save or share it from the new tab`);
    } catch (error) {
      if (stop.signal.aborted) {
        toast('Report build stopped');
        setStopped(true);
      } else setErrors([errorText(error)]);
    }
    setBuildStop(null);
    setStatus(null);
  };

  // The same roles while the list and its pairs stay, so that the rows keep theirs.
  const roles = useMemo(() => pairRoles(photos, pairs), [photos, pairs]);

  return (
    <Dialog
      icon={Camera}
      title="New photo report"
      width="xl"
      flush
      closeOnBackdrop={false}
      discardQuestion={
        photos.length > 0
          ? `Close without building the report? Its ${counted(photos.length, 'photo')} with their captions and pairing are dropped; the report settings stay saved.`
          : null
      }
      onClose={close}
    >
      <div className="flex h-[540px] max-h-[calc(85vh-7rem)] min-w-0 flex-1 flex-col">
        <div className="flex min-h-0 flex-1">
          <div className="flex min-w-0 flex-1 flex-col gap-2 p-4">
            <div className="flex flex-wrap gap-1.5">
              <Button tone="primary" disabled={busy} onClick={() => void addPhotos()}>
                Add photos…
              </Button>
              <Button
                disabled={busy || photos.length === 0}
                title="AI writes a caption for every photo without one — edit anything after; clear a caption and rerun to redo it"
                onClick={() => void autoCaption()}
              >
                <Sparkles size={14} />
                Auto-caption
              </Button>
              <Button
                disabled={busy || photos.length < 2}
                title="Pair before/after photos by their file names, places and times, and order them by time"
                onClick={() => void pair(false)}
              >
                Auto-pair
              </Button>
              <Button
                disabled={busy || photos.length < 2}
                title="The AI pairs before/after photos by sight"
                onClick={() => void pair(true)}
              >
                <Sparkles size={14} />
                AI pair
              </Button>
            </div>
            {errors.length > 0 && (
              <ul
                role="alert"
                className="rounded-md border border-red-500/50 bg-red-500/10 px-3 py-2 text-[12px] text-red-500"
              >
                {errors.map((error, i) => (
                  <li key={i}>{error}</li>
                ))}
              </ul>
            )}
            {note && (
              <p data-pairing-note className="text-[12px] text-ink-muted">
                {note}
              </p>
            )}
            {photos.length === 0 ? (
              <div className="grid flex-1 place-items-center text-center text-ink-muted">
                Your photos become a captioned, stamped PDF report.
              </div>
            ) : (
              <ul className="min-h-0 flex-1 overflow-auto pr-1" data-photo-list>
                {photos.map((photo, index) => (
                  <PhotoRow
                    key={photo.id}
                    photo={photo}
                    index={index}
                    count={photos.length}
                    role={roles.get(photo.id)}
                    canPairNext={index + 1 < photos.length && !roles.has(photos[index + 1]!.id)}
                    actions={rowActions}
                  />
                ))}
              </ul>
            )}
          </div>
          {stored && <ReportSettings stored={stored} stateRef={stateRef} />}
        </div>
        <div className="flex items-center justify-end gap-3 border-t border-edge px-5 py-3">
          {stopped && !busy && (
            <span data-report-stopped className="text-[12px] text-ink-muted">
              Report build stopped — nothing was opened.
            </span>
          )}
          <BusyLine line={statusLine} stop={buildStop} />
          <Button
            tone="primary"
            disabled={busy || photos.length === 0}
            onClick={() => void build()}
          >
            Build report ({counted(photos.length, 'photo')})
          </Button>
        </div>
      </div>
    </Dialog>
  );
}

/** The "New photo report" dialog, while the workspace asks for it. */
export function PhotoReportDialog() {
  const open = useAppStore((state) => state.photoReportOpen);
  return open ? <ReportDialog /> : null;
}
