// Save, Save As and Flatten & Save As of the active tab.

import { Layers, Save, SaveAll } from 'lucide-react';
import { saveDoc, saveDocAs } from '../document/operations';
import { ToolbarButton } from '../ui/ToolbarButton';
import { confirmAndFlatten } from './flattenQuestion';
import { useBusy, useDirty } from '../ui/useTabFlags';

const ICON = 16;

export function SaveButtons({ tabId }: { tabId: string }) {
  const busy = useBusy(tabId);
  const dirty = useDirty(tabId);
  return (
    <>
      <ToolbarButton
        title={`Save${dirty ? '' : ' (no changes)'} (Ctrl+S)`}
        label="Save"
        dataTour="save"
        disabled={busy || !dirty}
        onClick={() => void saveDoc(tabId)}
      >
        <Save size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Save As… (Ctrl+Shift+S)"
        label="Save as"
        disabled={busy}
        onClick={() => void saveDocAs(tabId)}
      >
        <SaveAll size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Flatten & Save As… (burn markups into the pages for sharing)"
        label="Flatten"
        disabled={busy}
        onClick={() => void confirmAndFlatten(tabId)}
      >
        <Layers size={ICON} />
      </ToolbarButton>
    </>
  );
}
