import { Lock } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { derivedName, errorText } from '../document/names';
import { buildSaveBytes } from '../document/save/saving';
import { saveDialog } from '../native';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { PasswordInput } from './PasswordInput';
import { writeProtectedCopy } from './protect';

export const PROTECTED_TOAST = 'Protected copy saved';

function ProtectForm({ tabId }: { tabId: string }) {
  const tabName = useAppStore((state) => state.tabs.find((tab) => tab.id === tabId)?.name ?? '');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Set while the bytes are built and the save dialog is up, before busy shows.
  const starting = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const mismatch = confirmation !== '' && confirmation !== password;
  const canSave = password !== '' && confirmation === password && !busy;
  const close = () => useAppStore.getState().setProtectOpen(false);

  const save = async () => {
    if (!canSave || starting.current) return;
    starting.current = true;
    try {
      const bytes = await buildSaveBytes(tabId);
      if (!bytes) return;
      const outputPath = await saveDialog({
        title: 'Save protected copy',
        defaultPath: derivedName(tabName, 'protected'),
        filters: [{ name: 'PDF document', extensions: ['pdf'] }],
      });
      if (outputPath === null) return;
      setBusy(true);
      setError(null);
      try {
        await writeProtectedCopy(bytes, outputPath, password);
        useAppStore.getState().showToast(PROTECTED_TOAST);
        if (mounted.current) close();
      } finally {
        setBusy(false);
      }
    } catch (failure) {
      console.error('Protect failed', failure);
      setError(errorText(failure));
    } finally {
      starting.current = false;
    }
  };

  return (
    <Dialog
      icon={Lock}
      title={`Protect “${tabName}”`}
      width="sm"
      onClose={close}
      onSubmit={() => void save()}
    >
      <p className="mb-4 leading-relaxed text-ink-muted">
        Saves a copy that requires this password to open (AES-256). Your open tab stays unprotected.
        Markups and page changes are included as they are right now.
      </p>
      <div className="flex flex-col gap-2">
        <PasswordInput
          placeholder="Password"
          aria-label="Password"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
        <PasswordInput
          placeholder="Confirm password"
          aria-label="Confirm password"
          value={confirmation}
          onChange={(event) => setConfirmation(event.target.value)}
        />
      </div>
      {(mismatch || error) && (
        <p role="alert" className="mt-2 text-[12px] break-words text-red-500">
          {mismatch ? 'Passwords don’t match' : error}
        </p>
      )}
      <Button
        tone="primary"
        className="mt-4 w-full"
        disabled={!canSave}
        onClick={() => void save()}
      >
        {busy && <PaintedSpinner size={14} />}
        Save protected copy…
      </Button>
    </Dialog>
  );
}

/** Saves a password-protected copy of the tab's document; it always opens empty. */
export function ProtectDialog({ tabId }: { tabId: string }) {
  const open = useAppStore((state) => state.protectOpen);
  return open ? <ProtectForm tabId={tabId} /> : null;
}
