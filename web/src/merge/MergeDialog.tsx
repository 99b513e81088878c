import { ArrowDown, ArrowUp, FileText, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { baseName, errorText, counted } from '../document/names';
import { openPdfBytes } from '../document/open';
import { parsePageList } from '../document/pageRanges';
import { openDialog } from '../native';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import {
  loadMergeSource,
  mergeParts,
  releaseMergeSources,
  tabOfPath,
  type MergeSource,
} from './mergeDocuments';

const app = () => useAppStore.getState();

/** The error of a file's range text, or null; an empty text or a file still loading has none. */
function rangeError(text: string, pageCount: number | undefined): string | null {
  if (text.trim() === '' || pageCount === undefined) return null;
  try {
    parsePageList(text, pageCount);
    return null;
  } catch (error) {
    return errorText(error);
  }
}

/** `merged` counts the files written so far while merging, else it is null. */
function mergeLabel(count: number, merged: number | null): string {
  if (merged !== null) return merged === 0 ? 'Merging…' : `Merging… ${merged} of ${count}`;
  if (count === 0) return 'Merge files';
  return count === 1 ? 'Merge 1 file' : `Merge ${count} files`;
}

/** Loads every listed file not loaded yet, one after another, until the list changes. */
function useSources(files: readonly string[]) {
  // Filled as sources load; lives as long as the dialog is open.
  const [cache] = useState(() => new Map<string, MergeSource>());
  const [counts, setCounts] = useState<Record<string, number>>({});

  useEffect(() => {
    let current = true;
    void (async () => {
      for (const path of files) {
        if (cache.has(path)) continue;
        try {
          const source = await loadMergeSource(path);
          if (!current) return;
          cache.set(path, source);
          setCounts((c) => ({ ...c, [path]: source.pageCount }));
        } catch (error) {
          if (!current) return;
          console.error(`Could not read ${path} for merging`, error);
          app().showToast(`Could not read ${baseName(path)}: ${errorText(error)}`);
          app().setMergeFiles(app().mergeFiles.filter((p) => p !== path));
          return;
        }
      }
    })();
    return () => {
      current = false;
    };
  }, [files, cache]);

  useEffect(() => () => releaseMergeSources(cache.values()), [cache]);

  return { cache, counts };
}

function MergeBody() {
  const files = useAppStore((state) => state.mergeFiles);
  const { cache, counts } = useSources(files);
  const [ranges, setRanges] = useState<Record<string, string>>({});
  const [merged, setMerged] = useState<number | null>(null);
  const merging = merged !== null;

  const close = () => app().setMergeOpen(false);
  const textOf = (path: string) => ranges[path] ?? '';
  const errors = files.map((path) => rangeError(textOf(path), counts[path]));
  const allLoaded = files.every((path) => counts[path] !== undefined);
  const canMerge = files.length > 0 && allLoaded && errors.every((e) => e === null) && !merging;

  const move = (index: number, step: -1 | 1) => {
    const next = [...files];
    [next[index], next[index + step]] = [next[index + step]!, next[index]!];
    app().setMergeFiles(next);
  };

  const addFiles = async () => {
    try {
      const chosen = await openDialog({
        title: 'Add PDFs',
        multiple: true,
        filters: [{ name: 'PDF documents', extensions: ['pdf'] }],
      });
      if (chosen !== null) app().addMergeFiles(Array.isArray(chosen) ? chosen : [chosen]);
    } catch (error) {
      app().showToast(`Could not add files: ${errorText(error)}`);
    }
  };

  const merge = async () => {
    setMerged(0);
    let bytes: Uint8Array;
    try {
      const annots = useAnnotStore.getState().annots;
      const parts = files.map((path) => {
        const source = cache.get(path);
        if (!source) throw new Error(`${baseName(path)} is not loaded`);
        const text = textOf(path);
        const pages =
          text.trim() === ''
            ? Array.from({ length: source.pageCount }, (_, i) => i + 1)
            : parsePageList(text, source.pageCount);
        const tab = tabOfPath(path);
        const markups = tab ? (annots[tab.id] ?? []) : source.savedMarkups;
        return { source, pages, markups };
      });
      bytes = await mergeParts(parts, (done) => setMerged(done));
    } catch (error) {
      console.error('Merge failed', error);
      app().showToast(`Merge failed: ${errorText(error)}`);
      setMerged(null);
      return;
    }
    close();
    await openPdfBytes(bytes, 'Merged.pdf');
  };

  const disabledReason =
    files.length === 0
      ? 'Add at least one PDF'
      : canMerge
        ? undefined
        : 'Fix the highlighted page ranges first';

  return (
    <Dialog
      title="Merge PDFs"
      onClose={close}
      footer={
        <>
          <Button onClick={() => void addFiles()}>Add PDFs…</Button>
          <span title={disabledReason}>
            <Button tone="primary" disabled={!canMerge} onClick={() => void merge()}>
              {mergeLabel(files.length, merged)}
            </Button>
          </span>
        </>
      }
    >
      <p className="-mt-1 mb-3 text-[12px] text-ink-muted">
        Combines the files top to bottom into a new document (opens as a new tab — originals are
        untouched)
      </p>
      {files.length === 0 ? (
        <div className="rounded-lg border border-dashed border-edge-strong px-4 py-8 text-center text-ink-muted">
          <p>Add PDFs below, or drag and drop them here.</p>
          <p className="mt-1 text-ink-faint">Files merge top to bottom.</p>
        </div>
      ) : (
        <ul className="flex flex-col gap-2" aria-label="Files to merge">
          {files.map((path, index) => (
            <MergeRow
              key={path}
              path={path}
              pageCount={counts[path]}
              text={textOf(path)}
              error={errors[index] ?? null}
              first={index === 0}
              last={index === files.length - 1}
              onText={(text) => setRanges((r) => ({ ...r, [path]: text }))}
              onMove={(step) => move(index, step)}
              onRemove={() => app().setMergeFiles(files.filter((p) => p !== path))}
            />
          ))}
        </ul>
      )}
    </Dialog>
  );
}

interface MergeRowProps {
  path: string;
  pageCount: number | undefined;
  text: string;
  error: string | null;
  first: boolean;
  last: boolean;
  onText: (text: string) => void;
  onMove: (step: -1 | 1) => void;
  onRemove: () => void;
}

const ICON_BUTTON =
  'grid size-6 place-items-center rounded text-ink-muted hover:bg-surface-3 hover:text-ink disabled:pointer-events-none disabled:opacity-30';

function MergeRow({
  path,
  pageCount,
  text,
  error,
  first,
  last,
  onText,
  onMove,
  onRemove,
}: MergeRowProps) {
  const name = baseName(path);
  return (
    <li className="rounded-lg border border-edge bg-surface-1 px-3 py-2" data-merge-file={name}>
      <div className="flex items-center gap-2">
        <FileText size={16} className="shrink-0 text-accent" />
        <span className="min-w-0 flex-1 truncate font-medium" title={path}>
          {name}
        </span>
        <span className="shrink-0 text-[12px] text-ink-muted" data-page-count>
          {pageCount === undefined ? (
            <PaintedSpinner size={14} label="Loading" />
          ) : (
            counted(pageCount, 'page')
          )}
        </span>
        <button
          type="button"
          title="Move up"
          className={ICON_BUTTON}
          disabled={first}
          onClick={() => onMove(-1)}
        >
          <ArrowUp size={14} />
        </button>
        <button
          type="button"
          title="Move down"
          className={ICON_BUTTON}
          disabled={last}
          onClick={() => onMove(1)}
        >
          <ArrowDown size={14} />
        </button>
        <button type="button" title="Remove" className={ICON_BUTTON} onClick={onRemove}>
          <X size={14} />
        </button>
      </div>
      <label className="mt-2 flex items-center gap-2 text-[12px] text-ink-muted">
        Pages:
        <input
          value={text}
          onChange={(event) => onText(event.target.value)}
          placeholder="all — or 1-3, 7, 9-end"
          aria-invalid={error !== null}
          className={`h-7 w-44 rounded-md border bg-surface-2 px-2 text-[12px] text-ink outline-none focus:border-accent ${error ? 'border-red-500' : 'border-edge'}`}
        />
        {error && <span className="min-w-0 flex-1 text-red-500">{error}</span>}
      </label>
    </li>
  );
}

/** The Merge dialog; mounted always, shown while `mergeOpen` is set. */
export function MergeDialog() {
  const open = useAppStore((state) => state.mergeOpen);
  return open ? <MergeBody /> : null;
}
