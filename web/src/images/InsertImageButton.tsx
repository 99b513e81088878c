import { ImagePlus } from 'lucide-react';
import { useBusy } from '../ui/useTabFlags';
import { ToolbarButton } from '../ui/ToolbarButton';
import { insertImagesFromDialog } from './insertImageDialog';

export function InsertImageButton({ tabId }: { tabId: string }) {
  const busy = useBusy(tabId);
  return (
    <ToolbarButton
      title="Insert image onto this page… (or just Ctrl+V a copied image)"
      disabled={busy}
      onClick={() => void insertImagesFromDialog(tabId)}
    >
      <ImagePlus size={16} />
    </ToolbarButton>
  );
}
