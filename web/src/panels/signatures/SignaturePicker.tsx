// The popover of the side panel's "Sign" button: the saved signatures and
// initials; a pick waits in the stamp store for the next click on a page.

import { PenLine, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { SavedSignature } from '../../stores/libraries';
import { useStampStore } from '../../stores/stampStore';
import { Popover, PopoverHeading } from '../Popover';

export function SignatureTile(props: {
  signature: SavedSignature;
  title: string;
  onPick: () => void;
}) {
  return (
    <button
      type="button"
      title={props.title}
      className="flex h-12 w-full min-w-0 items-center justify-center rounded-lg border border-edge bg-white px-2 hover:border-accent"
      onClick={props.onPick}
    >
      <img
        src={props.signature.dataUrl}
        alt={props.signature.name}
        className="max-h-9 max-w-full object-contain"
      />
    </button>
  );
}

export function DateChoice(props: { checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="flex items-center gap-1.5 text-[11px] text-ink-muted">
      <input
        type="checkbox"
        checked={props.checked}
        className="accent-accent"
        onChange={(event) => props.onChange(event.target.checked)}
      />
      Add today&apos;s date beside it
    </label>
  );
}

export function NewSignatureButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      className="flex w-full items-center justify-center gap-1 rounded-md border border-dashed border-edge-strong py-1.5 text-[11px] text-ink-muted hover:bg-surface-3"
      onClick={onClick}
    >
      <Plus size={12} />
      New signature…
    </button>
  );
}

export function SignaturePicker(props: { onClose: () => void; onNewSignature: () => void }) {
  const signatures = useStampStore((state) => state.signatures);
  const [withDate, setWithDate] = useState(true);
  const sections = [
    { title: 'Signatures', rows: signatures.filter((s) => !s.isInitials) },
    { title: 'Initials', rows: signatures.filter((s) => s.isInitials) },
  ].filter((section) => section.rows.length > 0);

  const pick = ({ dataUrl, width, height }: SavedSignature) => {
    useStampStore.getState().setPlacing({ kind: 'signature', dataUrl, width, height, withDate });
    props.onClose();
  };

  return (
    <Popover label="Signatures" width={256} onClose={props.onClose}>
      {signatures.length === 0 ? (
        <p className="flex items-center gap-1.5 text-[11px] text-ink-faint">
          <PenLine size={12} />
          No signatures saved yet
        </p>
      ) : null}
      {sections.map((section, i) => (
        <section key={section.title} className={i > 0 ? 'mt-2' : ''}>
          <PopoverHeading>{section.title}</PopoverHeading>
          <div className="flex flex-col gap-1">
            {section.rows.map((signature) => (
              <div key={signature.id} className="group flex items-center gap-2">
                <div className="min-w-0 flex-1">
                  <SignatureTile
                    signature={signature}
                    title={`Place ${signature.name}`}
                    onPick={() => pick(signature)}
                  />
                </div>
                <button
                  type="button"
                  title="Delete"
                  className="hidden text-ink-muted hover:text-ink group-hover:block"
                  onClick={() => useStampStore.getState().deleteSignature(signature.id)}
                >
                  <Trash2 size={12} />
                </button>
              </div>
            ))}
          </div>
        </section>
      ))}
      <div className="mt-3 flex flex-col gap-2">
        <DateChoice checked={withDate} onChange={setWithDate} />
        <NewSignatureButton onClick={props.onNewSignature} />
      </div>
    </Popover>
  );
}
