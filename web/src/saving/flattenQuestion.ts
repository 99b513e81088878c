// Flatten & Save As asks first when it would burn markups in.

import { flattenAndSaveAs } from '../document/operations';
import { ask } from '../native';
import { useAnnotStore } from '../stores/annotStore';

export function flattenQuestion(count: number): string {
  return (
    `Permanently burn ${count} markup${count === 1 ? '' : 's'} into the page content? ` +
    'The copy can be read anywhere but the marks can no longer be edited. ' +
    'Fillable form fields STAY fillable. Your open tab keeps its editable version.'
  );
}

export async function confirmAndFlatten(tabId: string): Promise<void> {
  const count = useAnnotStore.getState().annots[tabId]?.length ?? 0;
  if (count > 0) {
    const yes = await ask(flattenQuestion(count), { title: 'Flatten & Save As', kind: 'warning' });
    if (!yes) return;
  }
  await flattenAndSaveAs(tabId);
}
