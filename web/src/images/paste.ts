// A picture pasted into the window: onto the current page, or into a new PDF
// when there is no document to put it on.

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

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target.closest('[contenteditable]') !== null
  );
}

function firstImageFile(data: DataTransfer | null): File | null {
  for (const item of data?.items ?? []) {
    if (!item.type.startsWith('image/')) continue;
    const file = item.getAsFile();
    if (file) return file;
  }
  return null;
}

async function placePasted(file: File): Promise<void> {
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

export function handlePaste(event: ClipboardEvent): void {
  if (isEditable(event.target)) return;
  const file = firstImageFile(event.clipboardData);
  if (!file) return;
  event.preventDefault();
  void placePasted(file);
}

/** Listens for pastes on the window; answers the function that stops listening. */
export function installPasteHandler(): () => void {
  window.addEventListener('paste', handlePaste);
  return () => window.removeEventListener('paste', handlePaste);
}
