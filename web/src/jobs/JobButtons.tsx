import { FileArchive, Lock, ScanSearch, ScanText } from 'lucide-react';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { ToolbarButton, ToolbarSeparator } from '../ui/ToolbarButton';
import { runOcr } from './ocr';

const ICON = 16;
/** Above this a file is too big for most e-mail. */
export const COMPRESS_HINT_BYTES = 20 * 1024 * 1024;

export function BatchOcrButton() {
  return (
    <ToolbarButton
      title="Batch OCR (multiple files)…"
      label="OCR"
      onClick={() => useAppStore.getState().setBatchOcrOpen(true)}
    >
      <ScanSearch size={ICON} />
    </ToolbarButton>
  );
}

/** Text recognition, compression and protection of the shown document. */
export function DocumentJobButtons({ tabId }: { tabId: string }) {
  const busy = useDocStore((state) => state.docs[tabId]?.busy ?? false);
  const big = useDocStore((state) => (state.docs[tabId]?.fileSize ?? 0) > COMPRESS_HINT_BYTES);
  const app = useAppStore.getState;
  return (
    <>
      <ToolbarSeparator />
      <ToolbarButton
        title="Make searchable (OCR) — runs in the background"
        label="OCR"
        disabled={busy}
        onClick={() => void runOcr(tabId)}
      >
        <ScanText size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title={big ? 'Compress… (file is too big for most email)' : 'Compress…'}
        label="Compress"
        disabled={busy}
        onClick={() => app().setCompressOpen(true)}
      >
        <span className="relative">
          <FileArchive size={ICON} />
          {big && <span className="absolute -top-0.5 -right-1 size-1.5 rounded-full bg-accent" />}
        </span>
      </ToolbarButton>
      <ToolbarButton
        title="Protect with a password…"
        label="Protect"
        disabled={busy}
        onClick={() => app().setProtectOpen(true)}
      >
        <Lock size={ICON} />
      </ToolbarButton>
    </>
  );
}
