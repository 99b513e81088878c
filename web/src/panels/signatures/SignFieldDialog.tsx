// "Sign this field": a saved signature added at once, fitted into a form
// field's box, as one undo step.

import { PenLine } from 'lucide-react';
import { useState } from 'react';
import { newAnnotId, type Box } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { todayText, type SavedSignature } from '../../stores/libraries';
import { useStampStore } from '../../stores/stampStore';
import { Dialog } from '../../ui/Dialog';
import { fitSignature, signaturesForField } from './fitSignature';
import { SignaturePad } from './SignaturePad';
import { DateChoice, NewSignatureButton, SignatureTile } from './SignaturePicker';

export interface SignFieldDialogProps {
  tabId: string;
  page: number;
  rect: Box;
  initialsOnly: boolean;
  onClose: () => void;
}

export function SignFieldDialog({
  tabId,
  page,
  rect,
  initialsOnly,
  onClose,
}: SignFieldDialogProps) {
  const all = useStampStore((state) => state.signatures);
  const [withDate, setWithDate] = useState(false);
  const [padOpen, setPadOpen] = useState(false);
  const signatures = signaturesForField(all, initialsOnly);

  if (padOpen) return <SignaturePad onClose={() => setPadOpen(false)} />;

  const sign = (signature: SavedSignature) => {
    const dateText = withDate ? todayText() : undefined;
    useAnnotStore.getState().addAnnot(tabId, {
      id: newAnnotId(),
      page,
      type: 'signature',
      color: '#111827',
      opacity: 1,
      imageData: signature.dataUrl,
      ...fitSignature(signature, rect, dateText),
      ...(dateText ? { dateText } : {}),
    });
    onClose();
  };

  return (
    <Dialog
      title="Sign this field"
      icon={PenLine}
      width="narrow"
      closeOnBackdrop={false}
      onClose={onClose}
    >
      <div className="flex flex-col gap-3">
        {signatures.length === 0 ? (
          <p className="text-[12px] text-ink-muted">
            No saved signatures yet — draw or type one below.
          </p>
        ) : (
          <div className="flex max-h-56 flex-col gap-1.5 overflow-y-auto">
            {signatures.map((signature) => (
              <SignatureTile
                key={signature.id}
                signature={signature}
                title={`Sign as ${signature.name}`}
                onPick={() => sign(signature)}
              />
            ))}
          </div>
        )}
        <DateChoice checked={withDate} onChange={setWithDate} />
        <NewSignatureButton onClick={() => setPadOpen(true)} />
      </div>
    </Dialog>
  );
}
