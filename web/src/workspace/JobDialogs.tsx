import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { BatchOcrDialog, CompressDialog, PasswordDialog, ProtectDialog } from './dialogs';

/** The dialogs of text recognition, compression and passwords; those for a document take the active tab. */
export function JobDialogs() {
  const activeTabId = useAppStore((state) => state.activeTabId);
  const shown = useDocStore((state) =>
    activeTabId ? state.docs[activeTabId] !== undefined : false,
  );
  return (
    <>
      <BatchOcrDialog />
      <PasswordDialog />
      {activeTabId && shown && (
        <>
          <CompressDialog key={`compress-${activeTabId}`} tabId={activeTabId} />
          <ProtectDialog key={`protect-${activeTabId}`} tabId={activeTabId} />
        </>
      )}
    </>
  );
}
