// Undo and redo of the active tab: markups first, then page edits.

import { Redo2, Undo2 } from 'lucide-react';
import { redo, undo } from '../document/operations';
import { ToolbarButton } from '../ui/ToolbarButton';
import { useUndoSteps } from '../ui/useTabFlags';

const ICON = 16;

export function UndoButtons({ tabId }: { tabId: string }) {
  const { canUndo, canRedo } = useUndoSteps(tabId);
  return (
    <>
      <ToolbarButton title="Undo (Ctrl+Z)" disabled={!canUndo} onClick={() => void undo(tabId)}>
        <Undo2 size={ICON} />
      </ToolbarButton>
      <ToolbarButton title="Redo (Ctrl+Y)" disabled={!canRedo} onClick={() => void redo(tabId)}>
        <Redo2 size={ICON} />
      </ToolbarButton>
    </>
  );
}
