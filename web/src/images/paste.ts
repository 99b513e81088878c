// A picture pasted into the window: whether the paste is the window's, told
// at the event so the web view's own paste can be blocked there.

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

/** The picture the paste carries; null when it is typed into a field or holds no picture. */
export function pastedPicture(event: ClipboardEvent): File | null {
  return isEditable(event.target) ? null : firstImageFile(event.clipboardData);
}
