/** The markup palette, in menu order. */
export const MARKUP_COLORS = [
  '#e5484d',
  '#f76b15',
  '#ffc53d',
  '#46a758',
  '#3b82f6',
  '#a855f7',
  '#111827',
] as const;

/** Signer colours, by signer index, cycling. */
export const SIGNER_COLORS = [
  '#3b82f6',
  '#46a758',
  '#a855f7',
  '#f76b15',
  '#e5484d',
  '#0ea5e9',
] as const;

export function signerColor(index: number): string {
  return SIGNER_COLORS[index % SIGNER_COLORS.length]!;
}
