import { Circle, CircleCheck, CircleX, Folder, ScanSearch } from 'lucide-react';
import { useRef, useState } from 'react';
import { baseName } from '../document/names';
import { ocrFileToPath } from '../jobs/ocr';
import { confirmReplacing } from '../document/replaceQuestion';
import { cancelJob, openDialog } from '../native';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { runBatch, type BatchOcrItem, type BatchStatus } from './runBatch';

const asList = (chosen: string | string[] | null) =>
  chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];

function StatusMark({ status }: { status: BatchStatus }) {
  if (status === 'done') return <CircleCheck size={15} className="shrink-0 text-green-500" />;
  if (status === 'error') return <CircleX size={15} className="shrink-0 text-red-500" />;
  if (status === 'working') return <PaintedSpinner size={15} className="shrink-0 text-accent" />;
  return <Circle size={15} className="shrink-0 text-ink-faint" />;
}

function ItemRow({ item }: { item: BatchOcrItem }) {
  const text = item.progress || item.status;
  return (
    <li data-batch-item={item.status} className="flex items-center gap-2 px-3 py-1.5">
      <StatusMark status={item.status} />
      <span className="min-w-0 flex-1 truncate" title={item.path}>
        {item.name}
      </span>
      <span
        title={text}
        className={`shrink-0 truncate text-[12px] ${
          item.status === 'error' ? 'max-w-[180px] text-red-500' : 'text-ink-muted'
        }`}
      >
        {text}
      </span>
    </li>
  );
}

function BatchOcrPanel() {
  const [items, setItems] = useState<BatchOcrItem[]>([]);
  const [folder, setFolder] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const runningJob = useRef<string | null>(null);
  const stopRequested = useRef(false);

  const patchItem = (path: string, patch: Partial<BatchOcrItem>) =>
    setItems((list) => list.map((item) => (item.path === path ? { ...item, ...patch } : item)));

  const addFiles = async () => {
    try {
      const chosen = asList(
        await openDialog({
          title: 'Add PDFs',
          multiple: true,
          filters: [{ name: 'PDF documents', extensions: ['pdf'] }],
        }),
      );
      setItems((list) => {
        const known = new Set(list.map((item) => item.path));
        const added = chosen.filter((path) => !known.has(path) && known.add(path));
        return [
          ...list,
          ...added.map((path) => ({
            path,
            name: baseName(path),
            status: 'queued' as const,
            progress: '',
          })),
        ];
      });
    } catch (error) {
      console.error('Open dialog failed', error);
    }
  };

  const chooseFolder = async () => {
    try {
      const [chosen] = asList(await openDialog({ title: 'Output folder', directory: true }));
      if (chosen) setFolder(chosen);
    } catch (error) {
      console.error('Folder dialog failed', error);
    }
  };

  const run = async () => {
    if (running || folder === null || items.length === 0) return;
    setRunning(true);
    stopRequested.current = false;
    await runBatch(items, folder, {
      ocr: ocrFileToPath,
      update: patchItem,
      setRunningJob: (jobId) => (runningJob.current = jobId),
      stopRequested: () => stopRequested.current,
      confirmReplacing,
    });
    setRunning(false);
  };

  const stop = () => {
    stopRequested.current = true;
    if (runningJob.current) void cancelJob(runningJob.current);
  };

  const close = () => {
    if (running) stop();
    useAppStore.getState().setBatchOcrOpen(false);
  };

  const done = items.filter((item) => item.status === 'done').length;
  const files = items.length === 1 ? 'file' : 'files';
  return (
    <Dialog
      icon={ScanSearch}
      title="Batch OCR"
      closeOnBackdrop={false}
      onClose={close}
      footer={
        <div className="flex w-full items-center justify-between">
          <span className="text-[12px] text-ink-muted">
            {items.length > 0 && `${done} of ${items.length} done`}
          </span>
          {running ? (
            <Button onClick={stop}>Stop</Button>
          ) : (
            <Button
              tone="primary"
              disabled={items.length === 0 || folder === null}
              onClick={() => void run()}
            >
              {items.length > 0
                ? `Make ${items.length} ${files} searchable`
                : 'Make files searchable'}
            </Button>
          )}
        </div>
      }
    >
      <div className="flex gap-2">
        <Button disabled={running} onClick={() => void addFiles()}>
          Add PDFs…
        </Button>
        <Button disabled={running} onClick={() => void chooseFolder()} title={folder ?? undefined}>
          {folder === null ? (
            'Output folder…'
          ) : (
            <>
              <Folder size={14} className="shrink-0" />
              <span className="max-w-[200px] truncate">{folder}</span>
            </>
          )}
        </Button>
      </div>
      {items.length > 0 && (
        <ul className="mt-3 max-h-56 overflow-auto rounded-md border border-edge bg-surface-1">
          {items.map((item) => (
            <ItemRow key={item.path} item={item} />
          ))}
        </ul>
      )}
    </Dialog>
  );
}

/** Makes several files searchable, one after another; closing forgets the list. */
export function BatchOcrDialog() {
  const open = useAppStore((state) => state.batchOcrOpen);
  return open ? <BatchOcrPanel /> : null;
}
