export interface TourStep {
  /** The element the step points at; null for a centred card. */
  target: string | null;
  title: string;
  body: string;
}

const WELCOME: TourStep = {
  target: null,
  title: 'Welcome to Korvenast',
  body: 'A 60-second tour of what it can do. You can skip anytime, and replay this from Help.',
};

export const TOUR_STEPS: readonly TourStep[] = [
  WELCOME,
  {
    target: "[data-tour='open']",
    title: 'Open anything',
    body: 'Open a PDF, or drop one (or jobsite photos) anywhere in the window. Start blank to build a form or let AI compose a document.',
  },
  {
    target: "[data-tour='markup']",
    title: 'Mark it up',
    body: 'Highlights, clouds, arrows, stamps, measurements with real-world scale, and site callouts like CRANE and STAGING — all in the Markup panel.',
  },
  {
    target: "[data-tour='forms']",
    title: 'Build fillable forms',
    body: 'Drop text, checkbox, date, dropdown and signature fields onto any page. Snap guides keep them aligned; they export as real fillable AcroForm fields.',
  },
  {
    target: "[data-tour='ai']",
    title: 'Ask the AI',
    body: "Summarize, extract, or command in plain English — 'stamp APPROVED on page 2', 'build a timesheet form'. Uses your own Anthropic key.",
  },
  {
    target: "[data-tour='save']",
    title: 'Save & share',
    body: "Save keeps markups editable here and visible in any viewer. Print, or Flatten & Save As for a locked-down copy. That's it — go build.",
  },
];

export function tourStep(index: number): TourStep {
  return TOUR_STEPS[index] ?? WELCOME;
}
