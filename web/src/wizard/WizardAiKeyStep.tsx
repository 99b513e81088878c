import { Check, Sparkles } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../document/names';
import { API_KEY_PAGE } from '../ai/keyPage';
import { invoke } from '../native';
import { useAiStore } from '../stores/aiStore';
import { Button } from '../ui/Button';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { openExternalUrl } from '../updates/externalLinks';
import { StepFrame } from './StepFrame';
import { keyName } from '../ui/keys';

/** Stores the key (trimmed) and asks the provider whether it works; rejects with the failing command's text. */
async function saveAndVerifyKey(key: string): Promise<void> {
  await invoke('ai_set_key', { key: key.trim() });
  await invoke('ai_verify_key', { model: null });
  const ai = useAiStore.getState();
  ai.setHasKey(true);
  ai.setSettings({ authMode: 'apiKey' });
}

/** The optional AI key: stored in the system keyring and checked once. */
export function WizardAiKeyStep({ onDone }: { onDone: () => void }) {
  const [key, setKey] = useState('');
  const [working, setWorking] = useState(false);
  const [verified, setVerified] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const verify = async () => {
    if (key.trim() === '' || working) return;
    setWorking(true);
    setError(null);
    try {
      await saveAndVerifyKey(key);
      setVerified(true);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  return (
    <StepFrame
      heading={
        <>
          <Sparkles size={20} className="text-accent" /> AI assistant (optional)
        </>
      }
      lead="Add your Anthropic API key to summarize documents, ask questions, and give markup commands in plain English. You control the cost — typical document Q&A costs pennies. The key is stored in the system keyring and never leaves this machine except to call Anthropic."
      actions={
        <>
          <Button onClick={onDone}>Skip for now</Button>
          <Button tone="primary" disabled={!verified} onClick={onDone}>
            Next
          </Button>
        </>
      }
    >
      <div className="flex max-w-[520px] gap-2">
        <input
          type="password"
          aria-label="Anthropic API key"
          placeholder="sk-ant-…"
          autoComplete="off"
          spellCheck={false}
          value={key}
          onChange={(event) => {
            setKey(event.target.value);
            setVerified(false);
          }}
          onKeyDown={(event) => {
            if (keyName(event) === 'Enter') void verify();
          }}
          className="h-8 min-w-0 flex-1 rounded-md border border-edge bg-surface-2 px-2.5 font-mono text-[13px] text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
        />
        <Button
          tone="primary"
          disabled={key.trim() === '' || working || verified}
          onClick={() => void verify()}
        >
          {working && <PaintedSpinner size={14} />}
          {verified ? (
            <>
              <Check size={14} />
              Verified
            </>
          ) : (
            'Save & verify'
          )}
        </Button>
      </div>
      {error !== null && (
        <p role="alert" className="mt-2 text-[12px] text-red-500">
          {error}
        </p>
      )}
      {verified && (
        <p className="mt-2 text-[12px] text-green-500">Key works — the AI panel is ready.</p>
      )}
      <button
        type="button"
        className="mt-3 text-[12px] text-accent hover:underline"
        onClick={() => void openExternalUrl(API_KEY_PAGE)}
      >
        Get an API key
      </button>
    </StepFrame>
  );
}
