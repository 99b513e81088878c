import { FileText, TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { useCloseStore } from './closeStore';
import {
  cancelClose,
  closeWithoutSaving,
  currentScope,
  dirtyTabsIn,
  saveAllAndClose,
  type CloseScope,
} from './unsavedChanges';

function heading(count: number): string {
  return count === 1
    ? 'This document has unsaved changes:'
    : `${count} documents have unsaved changes:`;
}

function logFailure(action: Promise<void>): void {
  action.catch((error: unknown) => console.error('Closing failed', error));
}

/** Asks what to do with unsaved documents before their window or tab closes. */
export function UnsavedChangesDialog() {
  const confirmCloseOpen = useAppStore((state) => state.confirmCloseOpen);
  const tabs = useAppStore((state) => state.tabs);
  const closingTabId = useCloseStore((state) => state.tabId);
  const [saving, setSaving] = useState(false);

  const scope = currentScope(confirmCloseOpen, closingTabId);
  const dirty = scope ? dirtyTabsIn(scope, tabs) : [];
  const stale = scope !== null && dirty.length === 0;

  // Saved from elsewhere meanwhile: nothing left to ask, and nothing is closed.
  useEffect(() => {
    if (stale && scope) cancelClose(scope);
  }, [stale, scope]);

  if (!scope || dirty.length === 0) return null;
  const active: CloseScope = scope;

  const saveAll = async () => {
    setSaving(true);
    try {
      await saveAllAndClose(
        active,
        dirty.map((tab) => tab.id),
      );
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      icon={TriangleAlert}
      title="Unsaved changes"
      // The three answers need more than the narrow width to stay on one line each.
      width="md"
      closeOnBackdrop={false}
      onClose={() => {
        if (!saving) cancelClose(active);
      }}
      footer={
        <>
          <Button disabled={saving} onClick={() => cancelClose(active)}>
            Cancel
          </Button>
          <Button
            disabled={saving}
            className="text-red-500!"
            onClick={() => logFailure(closeWithoutSaving(active))}
          >
            Close without saving
          </Button>
          <Button
            tone="primary"
            disabled={saving}
            data-autofocus
            onClick={() => logFailure(saveAll())}
          >
            {saving && <PaintedSpinner size={14} />}
            Save all &amp; close
          </Button>
        </>
      }
    >
      <p className="mb-2 text-ink-muted">{heading(dirty.length)}</p>
      <ul className="max-h-32 space-y-1 overflow-auto">
        {dirty.map((tab) => (
          <li key={tab.id} className="flex min-w-0 items-center gap-2">
            <FileText size={14} className="shrink-0 text-ink-muted" />
            <span className="truncate" title={tab.path || tab.name}>
              {tab.name}
            </span>
          </li>
        ))}
      </ul>
    </Dialog>
  );
}
