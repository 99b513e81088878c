import { FileArchive } from 'lucide-react';
import { useState } from 'react';
import { derivedName } from '../document/names';
import { openPdfBytes } from '../document/open';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { useLineShown, useLineText, useNewTextLine, type TextLine } from '../ui/textLine';
import { compressDocument } from './compress';
import {
  COMPRESS_PRESETS,
  formatBytes,
  type CompressPreset,
  type CompressResult,
} from './recompress';

type PresetKey = CompressPreset['key'];

function ResultView({
  result,
  onOpen,
  onBack,
}: {
  result: CompressResult;
  onOpen: () => void;
  onBack: () => void;
}) {
  const { before, after } = result;
  return (
    <div data-compress-result className="flex flex-col gap-3">
      {after < before ? (
        <p className="text-[14px]">
          {formatBytes(before)} → {formatBytes(after)},{' '}
          <b className="text-accent">{Math.round((1 - after / before) * 100)}% smaller</b>
        </p>
      ) : (
        <p className="leading-relaxed">
          The result ({formatBytes(after)}) is <b>not smaller</b> than the original (
          {formatBytes(before)}) — this document is already tightly compressed. You can keep the
          original.
        </p>
      )}
      <p className="text-ink-muted">{result.note}</p>
      <div className="flex justify-end gap-2">
        <Button onClick={onBack}>Back</Button>
        <Button tone="primary" onClick={onOpen}>
          Open compressed copy
        </Button>
      </div>
    </div>
  );
}

// Of a fixed size and contained, so that a longer count lays out and paints only the line. No spinner turns
// beside it: while the codecs hold the processors each of its steps cost the window a long frame, and the count
// already shows the work going on.
function BusyLine({ line }: { line: TextLine }) {
  const stage = useLineText(line);
  if (stage === null) return null;
  return (
    <span className="flex h-8 w-64 items-center justify-end whitespace-nowrap text-[12px] text-ink-muted tabular-nums [contain:strict]">
      {stage}
    </span>
  );
}

interface PanelProps {
  tabId: string;
  preset: PresetKey;
  setPreset: (key: PresetKey) => void;
}

function CompressPanel({ tabId, preset, setPreset }: PanelProps) {
  const tabName = useAppStore((state) => state.tabs.find((tab) => tab.id === tabId)?.name);
  const pageCount = useDocStore((state) => state.docs[tabId]?.pageCount ?? 0);
  const fileSize = useDocStore((state) => state.docs[tabId]?.fileSize ?? 0);
  // The stage shown while compressing: a new stage redraws its line alone.
  const stageLine = useNewTextLine();
  const setStage = (stage: string | null) => stageLine.setState({ text: stage });
  const busy = useLineShown(stageLine);
  const [result, setResult] = useState<CompressResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const close = () => useAppStore.getState().setCompressOpen(false);

  const compress = async () => {
    setStage('Starting…');
    setResult(null);
    setError(null);
    try {
      setResult(await compressDocument(tabId, preset, pageCount, setStage));
    } catch (failure) {
      console.error('Compress failed', failure);
      setError(String(failure));
    } finally {
      setStage(null);
    }
  };

  const openCopy = (bytes: Uint8Array) => {
    void openPdfBytes(bytes, derivedName(tabName ?? '', 'compressed'));
    close();
  };

  return (
    <Dialog
      icon={FileArchive}
      title={`Compress “${tabName ?? ''}”`}
      closeOnBackdrop={!busy}
      onClose={close}
    >
      {result?.bytes ? (
        <ResultView
          result={result}
          onBack={() => setResult(null)}
          onOpen={() => openCopy(result.bytes!)}
        />
      ) : (
        <div className="flex flex-col gap-2">
          {result && <p className="text-red-500">{result.note}</p>}
          <div role="radiogroup" className="flex flex-col gap-2">
            {COMPRESS_PRESETS.map((option) => (
              <label
                key={option.key}
                className={`flex cursor-pointer gap-3 rounded-lg border px-3 py-2.5 ${
                  preset === option.key
                    ? 'border-accent bg-accent/10'
                    : 'border-edge hover:bg-surface-3'
                } ${busy ? 'pointer-events-none opacity-60' : ''}`}
              >
                <input
                  type="radio"
                  name="compress-preset"
                  className="mt-0.5 accent-[var(--color-accent)]"
                  checked={preset === option.key}
                  disabled={busy}
                  onChange={() => setPreset(option.key)}
                />
                <span>
                  <span className="block font-semibold">{option.label}</span>
                  <span className="block text-[12px] text-ink-muted">{option.blurb}</span>
                </span>
              </label>
            ))}
          </div>
          {error && <p className="text-red-500 break-words">{error}</p>}
          <div className="mt-2 flex items-center justify-end gap-3">
            <BusyLine line={stageLine} />
            <Button tone="primary" disabled={busy} onClick={() => void compress()}>
              Compress ({formatBytes(fileSize)})
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}

/** A smaller copy of the tab's document, opened as a new tab. */
export function CompressDialog({ tabId }: { tabId: string }) {
  const open = useAppStore((state) => state.compressOpen);
  const shown = useDocStore((state) => state.docs[tabId] !== undefined);
  // The chosen preset outlives the dialog's closing; the rest starts afresh.
  const [preset, setPreset] = useState<PresetKey>('standard');
  if (!open || !shown) return null;
  return <CompressPanel tabId={tabId} preset={preset} setPreset={setPreset} />;
}
