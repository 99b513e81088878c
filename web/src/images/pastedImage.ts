// Where a pasted picture goes: onto the current page, or into a new PDF when
// there is no document to put it on.

import { errorText } from '../document/names';
import { useAppStore } from '../stores/appStore';
import { insertImageOnPage, openImagesAsPdf } from './imageImport';
import { prepareImage } from './prepare';

export const PASTE_FAILED = 'Could not read the pasted image: ';

/** "Pasted image 14.05.pdf" at 14:05, in the user's own time format. */
export function pastedImageName(now: Date): string {
  const time = now.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  return `Pasted image ${time.replaceAll(':', '.')}.pdf`;
}

/** Places the picture; a failure is told in a toast. */
export async function placePasted(file: File): Promise<void> {
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const tabId = useAppStore.getState().activeTabId;
    if (tabId !== null && (await insertImageOnPage(tabId, bytes))) return;
    await openImagesAsPdf([await prepareImage(bytes)], pastedImageName(new Date()));
  } catch (error) {
    console.error('Paste failed', error);
    useAppStore.getState().showToast(PASTE_FAILED + errorText(error));
  }
}
