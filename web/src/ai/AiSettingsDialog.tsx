import { KeyRound, ShieldCheck, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../document/names';
import { invoke } from '../native';
import { useAiStore } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';

export const KEY_SAVED_TOAST = 'API key saved to the system keyring';
export const KEY_REMOVED_TOAST = 'API key removed';

/** The key field: it goes straight to the keyring and is emptied after a save. */
function KeyForm() {
  const hasKey = useAiStore((s) => s.hasKey);
  const [key, setKey] = useState('');
  const [saving, setSaving] = useState(false);
  const toast = (text: string) => useAppStore.getState().showToast(text);

  const save = async () => {
    if (key.trim() === '') return;
    setSaving(true);
    try {
      await invoke('ai_set_key', { key });
      useAiStore.getState().setHasKey(true);
      setKey('');
      toast(KEY_SAVED_TOAST);
    } catch (error) {
      toast(`Could not save key: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };
  const remove = async () => {
    try {
      await invoke('ai_delete_key');
      useAiStore.getState().setHasKey(false);
      toast(KEY_REMOVED_TOAST);
    } catch (error) {
      toast(`Could not remove key: ${errorText(error)}`);
    }
  };

  return (
    <>
      <label className="flex items-center gap-1.5 font-medium text-ink" htmlFor="ai-key-field">
        <KeyRound size={14} /> Anthropic API key
        {hasKey && (
          <span className="rounded-full bg-green-500/15 px-2 py-px text-[11px] text-green-500">
            saved
          </span>
        )}
      </label>
      <div className="mt-1.5 flex gap-2">
        <input
          id="ai-key-field"
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={key}
          placeholder={hasKey ? '•••••••• (enter a new key to replace)' : 'sk-ant-…'}
          onChange={(event) => setKey(event.target.value)}
          className="h-8 min-w-0 flex-1 rounded-md border border-edge bg-surface-1 px-2.5 font-mono text-[13px] text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
        />
        <Button tone="primary" disabled={key.trim() === '' || saving} onClick={() => void save()}>
          Save
        </Button>
        {hasKey && (
          <button
            type="button"
            title="Remove key"
            aria-label="Remove key"
            onClick={() => void remove()}
            className="grid size-8 place-items-center rounded-md border border-edge text-ink-muted hover:bg-surface-3 hover:text-red-500"
          >
            <Trash2 size={14} />
          </button>
        )}
      </div>
      <p className="mt-1.5 text-[11px] text-ink-faint">
        Stored in the system keyring. It never appears in config files and never reaches the
        app&apos;s web layer.
      </p>
    </>
  );
}

/** Stores or removes the provider's API key. */
export function AiSettingsDialog() {
  const open = useAiStore((s) => s.settingsOpen);
  if (!open) return null;
  const close = () => useAiStore.getState().setSettingsOpen(false);
  return (
    <Dialog title="AI settings" width="md" onClose={close}>
      <div className="flex flex-col gap-3">
        {/* Mounted with the dialog, so every opening starts with an empty field. */}
        <div>
          <KeyForm />
        </div>
        <div className="flex gap-2 rounded-md border border-edge bg-surface-1 p-2.5 text-[12px] text-ink-muted">
          <ShieldCheck size={16} className="shrink-0 text-accent" />
          <p>
            When you use AI features, your document content is sent to Anthropic&apos;s API for
            processing under your API key.
          </p>
        </div>
      </div>
    </Dialog>
  );
}
