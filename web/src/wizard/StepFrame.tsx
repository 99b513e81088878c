import type { ReactNode } from 'react';

interface StepFrameProps {
  heading: ReactNode;
  lead: string;
  /** The buttons at the bottom right. */
  actions: ReactNode;
  children?: ReactNode;
}

/** One wizard step: heading and lead line, its contents, and its buttons at the bottom. */
export function StepFrame({ heading, lead, actions, children }: StepFrameProps) {
  return (
    <>
      <h1 className="flex items-center gap-2 text-xl font-semibold">{heading}</h1>
      <p className="mt-1.5 text-[13px] leading-relaxed text-ink-muted">{lead}</p>
      <div className="mt-4 min-h-0 flex-1 overflow-auto">{children}</div>
      <div className="mt-4 flex justify-end gap-2">{actions}</div>
    </>
  );
}
