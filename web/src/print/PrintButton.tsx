import { LoaderCircle, Printer } from 'lucide-react';
import { useBusy } from '../ui/useTabFlags';
import { ToolbarButton } from '../ui/ToolbarButton';
import { printDoc, useIsPrinting } from './printDoc';

export function PrintButton({ tabId }: { tabId: string }) {
  const busy = useBusy(tabId);
  const printing = useIsPrinting(tabId);
  return (
    <ToolbarButton
      title="Print (Ctrl+P)"
      label="Print"
      disabled={busy || printing}
      onClick={() => void printDoc(tabId)}
    >
      {printing ? <LoaderCircle size={16} className="animate-spin" /> : <Printer size={16} />}
    </ToolbarButton>
  );
}
