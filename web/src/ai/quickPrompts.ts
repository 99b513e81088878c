// The chat panel's quick actions and the text each one sends.

export const SELECTION_MAX_CHARS = 2000;

export const QUICK_PROMPTS = {
  summarize:
    'Summarize this document as concise cliff notes. Use short bullet points grouped by topic, and cite page numbers for each point.',
  keyFacts:
    'Extract the key facts from this document as a copyable list: dates, dollar amounts, names, addresses, claim/policy/reference numbers, and totals. Cite the page for each.',
  explainNothingSelected: 'Explain the most important section of this document in plain language.',
} as const;

/** "Explain selection" for the window's selected text: its first 2,000 characters after trimming. */
export function explainPrompt(selection: string): string {
  const passage = selection.trim().slice(0, SELECTION_MAX_CHARS);
  if (passage === '') return QUICK_PROMPTS.explainNothingSelected;
  return `Explain this passage from the document in plain language:\n\n"${passage}"`;
}
