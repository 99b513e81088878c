// A derived file (a split part, a batch result) never replaces an existing
// file without the user's yes.

import { ask, isRegularFile } from '../native';
import { baseName, counted } from './names';

const NAMES_SHOWN = 5;

/** The question for the paths that already hold a file. */
export function replaceQuestion(existing: readonly string[]): string {
  const folder = existing[0]!.slice(0, existing[0]!.lastIndexOf('/')) || '/';
  if (existing.length === 1)
    return `${baseName(existing[0]!)} already exists in ${folder}. Replace it?`;
  const names = existing.slice(0, NAMES_SHOWN).map(baseName);
  const more = existing.length - names.length;
  const list = more > 0 ? `${names.join(', ')} and ${more} more` : names.join(', ');
  return `${counted(existing.length, 'file')} already exist in ${folder}: ${list}. Replace them?`;
}

/** True when none of the paths holds a file yet, or the user agrees to replace those that do. */
export async function confirmReplacing(paths: readonly string[]): Promise<boolean> {
  const found = await Promise.all(paths.map((path) => isRegularFile(path)));
  const existing = paths.filter((_, i) => found[i]);
  if (existing.length === 0) return true;
  return ask(replaceQuestion(existing), { title: 'Replace existing files?', kind: 'warning' });
}
