import { FileArchive, FolderOpen, MousePointerClick, PenLine, type LucideIcon } from 'lucide-react';
import { Button } from '../ui/Button';
import { StepFrame } from './StepFrame';

const HINTS: readonly { icon: LucideIcon; title: string; text: string }[] = [
  {
    icon: FolderOpen,
    title: 'Open anything',
    text: 'Drop a PDF (or photos) anywhere in the window — or press Ctrl+O.',
  },
  {
    icon: PenLine,
    title: 'Mark it up your way',
    text: 'Drawing, measuring, and stamps in the Markup panel; fillable fields in Forms.',
  },
  {
    icon: FileArchive,
    title: 'Too big for email?',
    text: 'The compress button shrinks photo-heavy PDFs — honest before/after sizes.',
  },
];

/** Three hints, then the workspace. */
export function WizardReadyStep({ onDone }: { onDone: () => void }) {
  return (
    <StepFrame
      heading="You’re ready"
      lead="Three things worth knowing:"
      actions={
        <Button tone="primary" className="h-9 px-5" onClick={onDone}>
          Open Korvenast
        </Button>
      }
    >
      <div className="grid grid-cols-3 gap-3">
        {HINTS.map(({ icon: Icon, title, text }) => (
          <div key={title} className="rounded-lg border border-edge bg-surface-2 p-4">
            <Icon size={20} className="text-accent" />
            <div className="mt-2.5 font-semibold">{title}</div>
            <div className="mt-1 text-[12px] leading-snug text-ink-muted">{text}</div>
          </div>
        ))}
      </div>
      <p className="mt-5 flex items-center gap-1.5 text-[12px] text-ink-faint">
        <MousePointerClick size={14} /> Re-run this setup anytime from Help.
      </p>
    </StepFrame>
  );
}
