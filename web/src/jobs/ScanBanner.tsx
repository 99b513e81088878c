import { ScanText, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useDocStore } from '../stores/docStore';
import { Button } from '../ui/Button';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { ocrProgressText, runOcr } from './ocr';
import { cancelJob } from '../native';

function Bar({ children }: { children: ReactNode }) {
  return (
    <div
      data-scan-banner
      className="absolute top-3 left-1/2 z-30 flex -translate-x-1/2 items-center gap-2.5 rounded-lg border border-edge bg-surface-2 py-1.5 pr-1.5 pl-3 text-[12px] text-ink shadow-lg"
    >
      {children}
    </div>
  );
}

function CloseButton({ title, onClick }: { title: string; onClick: () => void }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className="grid size-6 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink"
    >
      <X size={14} />
    </button>
  );
}

/** Text recognition running for the tab, or the offer to run it on a scanned document. */
export function ScanBanner({ tabId }: { tabId: string }) {
  const view = useDocStore((state) => state.docs[tabId]);
  if (!view) return null;

  if (view.ocrProgress) {
    const { page, total } = view.ocrProgress;
    const jobId = view.ocrJobId;
    return (
      <Bar>
        <PaintedSpinner size={14} className="text-accent" />
        <span>Making searchable… {ocrProgressText(page, total)}</span>
        <CloseButton title="Cancel OCR" onClick={() => jobId && void cancelJob(jobId)} />
      </Bar>
    );
  }
  if (!view.scanned || view.scannedDismissed || view.ocrUnavailable) return null;
  return (
    <Bar>
      <ScanText size={14} className="text-accent" />
      <span>This looks like a scanned document</span>
      <Button tone="primary" className="h-7 px-2.5 text-[12px]" onClick={() => void runOcr(tabId)}>
        Make searchable
      </Button>
      <CloseButton
        title="Dismiss"
        onClick={() => useDocStore.getState().patchDoc(tabId, { scannedDismissed: true })}
      />
    </Bar>
  );
}
