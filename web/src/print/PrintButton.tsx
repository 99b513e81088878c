import { Hourglass, Printer } from 'lucide-react';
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
      {/* Still, not spinning: the host draws the sheets in its idle time, which frames
          of a running animation can take on a loaded machine. */}
      {printing ? <Hourglass size={16} /> : <Printer size={16} />}
    </ToolbarButton>
  );
}
