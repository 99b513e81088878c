import { Printer } from 'lucide-react';
import { useBusy } from '../ui/useTabFlags';
import { ToolbarButton } from '../ui/ToolbarButton';
import { printDoc } from './printDoc';

export function PrintButton({ tabId }: { tabId: string }) {
  const busy = useBusy(tabId);
  return (
    <ToolbarButton
      title="Print (Ctrl+P)"
      label="Print"
      disabled={busy}
      onClick={() => void printDoc(tabId)}
    >
      <Printer size={16} />
    </ToolbarButton>
  );
}
