// The toolbar's "insert image" command: pictures chosen in the file dialog go
// onto the current page.

import { errorText } from '../document/names';
import { openDialog } from '../native';
import { useAppStore } from '../stores/appStore';
import { CONVERT_FAILED, insertImagePathsOnPage } from './imageImport';

const IMAGE_FILTERS = [
  { name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'bmp', 'webp', 'gif'] },
];

export async function insertImagesFromDialog(tabId: string): Promise<void> {
  try {
    const chosen = await openDialog({
      title: 'Insert image',
      multiple: true,
      filters: IMAGE_FILTERS,
    });
    if (chosen === null) return;
    await insertImagePathsOnPage(tabId, Array.isArray(chosen) ? chosen : [chosen]);
  } catch (error) {
    console.error('Inserting an image failed', error);
    useAppStore.getState().showToast(CONVERT_FAILED + errorText(error));
  }
}
