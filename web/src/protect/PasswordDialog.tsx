import { KeyRound } from 'lucide-react';
import { useState } from 'react';
import { useAppStore } from '../stores/appStore';
import type { PasswordPrompt } from '../stores/types';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PasswordInput } from './PasswordInput';

function PasswordForm({ prompt }: { prompt: PasswordPrompt }) {
  const [text, setText] = useState('');
  // Each request starts empty, also when the next one follows without a pause.
  const [shownFor, setShownFor] = useState(prompt);
  if (shownFor !== prompt) {
    setShownFor(prompt);
    setText('');
  }
  const answer = (password: string | null) =>
    useAppStore.getState().resolvePasswordPrompt(password);
  const open = () => {
    if (text !== '') answer(text);
  };
  return (
    <Dialog
      icon={KeyRound}
      title="Password required"
      width="sm"
      closeOnBackdrop={false}
      onClose={() => answer(null)}
      onSubmit={open}
      footer={
        <>
          <Button onClick={() => answer(null)}>Cancel</Button>
          <Button tone="primary" disabled={text === ''} onClick={open}>
            Open
          </Button>
        </>
      }
    >
      <p className="mb-3 text-ink-muted">“{prompt.fileName}” is password-protected.</p>
      <PasswordInput
        placeholder="Password"
        aria-label="Password"
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
    </Dialog>
  );
}

/** Asks for the password of the file being opened; shown only while a request waits. */
export function PasswordDialog() {
  const prompt = useAppStore((state) => state.passwordPrompt);
  return prompt ? <PasswordForm prompt={prompt} /> : null;
}
