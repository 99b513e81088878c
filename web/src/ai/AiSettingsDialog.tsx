import { KeyRound, ShieldCheck, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../document/names';
import { invoke } from '../native';
import { useAiStore } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';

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
          className="h-8 min-w-0 flex-1 rounded-md border border-edge bg-surface-2 px-2.5 font-mono text-[13px] text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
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
    <div className="fixed inset-0 z-50 grid place-items-center bg-black/50" onClick={close}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label="AI settings"
        className="w-[460px] max-w-[92vw] rounded-xl border border-edge bg-surface-1 shadow-2xl"
        onClick={(event) => event.stopPropagation()}
        // Keys typed here are the field's, never the window's shortcuts.
        onKeyDown={(event) => event.stopPropagation()}
      >
        <header className="flex items-center justify-between border-b border-edge px-4 py-2.5">
          <h2 className="font-semibold text-ink">AI settings</h2>
          <button
            type="button"
            title="Close"
            aria-label="Close"
            onClick={close}
            className="grid size-7 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink"
          >
            <X size={15} />
          </button>
        </header>
        <div className="flex flex-col gap-3 px-4 py-4">
          {/* Mounted with the dialog, so every opening starts with an empty field. */}
          <div>
            <KeyForm />
          </div>
          <div className="flex gap-2 rounded-md border border-edge bg-surface-2 p-2.5 text-[12px] text-ink-muted">
            <ShieldCheck size={16} className="shrink-0 text-accent" />
            <p>
              When you use AI features, your document content is sent to Anthropic&apos;s API for
              processing under your API key.
            </p>
          </div>
        </div>
      </div>
    </div>
  );
}
