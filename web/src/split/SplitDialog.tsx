import { ExternalLink, FolderOpen } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { baseName, errorText, counted } from '../document/names';
import { openPdfPath } from '../document/open';
import { extractPagesBytes } from '../document/operations';
import { confirmReplacing } from '../document/replaceQuestion';
import { openDialog, writeBytes } from '../native';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { partFileName, partPath, splitBaseName, splitPlan, type SplitMode } from './splitPlan';

const app = () => useAppStore.getState();
const NO_SELECTION: readonly number[] = [];

function ModeChoice(props: {
  mode: SplitMode;
  current: SplitMode;
  onPick: (mode: SplitMode) => void;
  children: ReactNode;
}) {
  return (
    <label className="flex h-9 items-center gap-2">
      <input
        type="radio"
        name="split-mode"
        checked={props.current === props.mode}
        onChange={() => props.onPick(props.mode)}
        className="accent-accent"
      />
      {props.children}
    </label>
  );
}

const FIELD =
  'h-7 rounded-md border border-edge bg-surface-1 px-2 text-[13px] text-ink outline-none focus:border-accent';

/**
 * The Split dialog of the active tab. It stays mounted while that tab shows a
 * document, so closing keeps its choices for the next opening.
 */
export function SplitDialog({ tabId }: { tabId: string }) {
  const open = useAppStore((state) => state.splitOpen);
  const tab = useAppStore((state) => state.tabs.find((t) => t.id === tabId));
  const pageCount = useDocStore((state) => state.docs[tabId]?.pageCount ?? 0);
  const selectedPages = useDocStore((state) => state.docs[tabId]?.selectedPages ?? NO_SELECTION);
  const [mode, setMode] = useState<SplitMode>('ranges');
  const [rangesText, setRangesText] = useState('');
  // The empty ranges field is where every user starts, not an error yet.
  const [rangesTyped, setRangesTyped] = useState(false);
  const [chunkText, setChunkText] = useState('1');
  const [folder, setFolder] = useState('');
  const [status, setStatus] = useState<string | null>(null);
  const [written, setWritten] = useState<string[]>([]);

  if (!open || !tab) return null;

  const plan = splitPlan({ mode, rangesText, chunkText, pageCount, selectedPages });
  const partCount = plan.parts?.length ?? 0;
  const base = splitBaseName(tab.name);
  const shownError = mode === 'ranges' && !rangesTyped ? null : plan.error;
  const canSplit = plan.parts !== null && folder !== '' && status === null;
  const close = () => app().setSplitOpen(false);

  const chooseFolder = async () => {
    try {
      // Start where the parts went last, else beside the document.
      const start = folder || tab.path.slice(0, tab.path.lastIndexOf('/') + 1);
      const chosen = await openDialog({
        title: 'Output folder',
        directory: true,
        ...(start ? { defaultPath: start } : {}),
      });
      if (typeof chosen === 'string') setFolder(chosen);
    } catch (error) {
      app().showToast(`Could not choose a folder: ${errorText(error)}`);
    }
  };

  const extracting = mode === 'selection';
  const split = async () => {
    if (!plan.parts) return;
    const parts = plan.parts;
    const paths = parts.map((_, i) => partPath(folder, base, i + 1));
    setStatus('Checking the output folder…');
    try {
      if (!(await confirmReplacing(paths))) return;
      setWritten([]);
      for (let k = 1; k <= parts.length; k++) {
        setStatus(`Writing part ${k} of ${parts.length}…`);
        const bytes = await extractPagesBytes(tabId, parts[k - 1]!);
        await writeBytes(paths[k - 1]!, bytes);
      }
      setWritten(paths);
      app().showToast(
        extracting
          ? `Extracted ${counted(parts[0]!.length, 'page')} to ${baseName(paths[0]!)}`
          : `Split into ${counted(paths.length, 'file')}`,
      );
    } catch (error) {
      console.error('Split failed', error);
      app().showToast(`Split failed: ${errorText(error)}`);
    } finally {
      setStatus(null);
    }
  };

  const countText = partCount === 0 ? '…' : String(partCount);
  const chunkSize = parseInt(chunkText, 10);
  return (
    <Dialog
      title={
        <>
          {`Split ${tab.name} `}
          <span className="font-normal text-ink-faint">{`(${counted(pageCount, 'page')})`}</span>
        </>
      }
      onClose={close}
      footer={
        <>
          <span className="mr-auto self-center text-[12px] text-ink-muted" aria-live="polite">
            {status}
          </span>
          <Button tone="primary" disabled={!canSplit} onClick={() => void split()}>
            {extracting
              ? `Extract ${counted(selectedPages.length, 'page')}`
              : `Split into ${countText} ${partCount === 1 ? 'file' : 'files'}`}
          </Button>
        </>
      }
    >
      <div className="flex flex-col" role="radiogroup" aria-label="How to split">
        <ModeChoice mode="ranges" current={mode} onPick={setMode}>
          By page ranges
          <input
            aria-label="Page ranges"
            value={rangesText}
            placeholder="1-4, 5-9, 10-end"
            onChange={(event) => {
              setRangesText(event.target.value);
              setRangesTyped(true);
              setMode('ranges');
            }}
            className={`${FIELD} min-w-0 flex-1`}
          />
        </ModeChoice>
        <ModeChoice mode="every" current={mode} onPick={setMode}>
          {'Every '}
          <input
            aria-label="Pages per file"
            value={chunkText}
            onChange={(event) => {
              setChunkText(event.target.value);
              setMode('every');
            }}
            className={`${FIELD} w-14 text-center`}
          />
          {chunkSize === 1 ? ' page' : ' pages'}
        </ModeChoice>
        <ModeChoice mode="selection" current={mode} onPick={setMode}>
          {`Extract thumbnail selection (${counted(selectedPages.length, 'page')})`}
        </ModeChoice>
      </div>
      {shownError !== null && (
        <p className="mt-2 text-[12px] text-red-500" role="alert">
          {shownError}
        </p>
      )}
      <div className="mt-4 flex items-center gap-3">
        <Button onClick={() => void chooseFolder()}>
          <FolderOpen size={14} />
          Output folder…
        </Button>
        <span
          className="min-w-0 flex-1 truncate text-[12px] text-ink-muted"
          title={folder || undefined}
        >
          {folder || 'not chosen'}
        </span>
      </div>
      <p className="mt-3 text-[12px] text-ink-faint">
        {partCount === 1
          ? `File: ${partFileName(base, 1)}`
          : `Files: ${partFileName(base, 1)} … ${partFileName(base, partCount === 0 ? 'n' : partCount)}`}
      </p>
      {written.length > 0 && (
        <ul
          className="mt-3 flex flex-col gap-1 rounded-lg border border-edge bg-surface-1 p-2"
          aria-label="Written files"
        >
          {written.map((path) => (
            <li key={path} className="flex items-center gap-2 text-[12px]">
              <span className="min-w-0 flex-1 truncate" title={path}>
                {baseName(path)}
              </span>
              <button
                type="button"
                title="Open in Korvenast"
                onClick={() => void openPdfPath(path)}
                className="flex items-center gap-1 rounded px-1.5 py-0.5 text-accent hover:bg-surface-3"
              >
                <ExternalLink size={12} /> open
              </button>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
