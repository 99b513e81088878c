// Files dragged from the system onto the window.

import { openPdfPath } from '../document/open';
import { isImagePath, openImagePathsAsPdf } from '../images/imageImport';
import { useAppStore } from '../stores/appStore';

export const DROP_HINT_TOAST = 'Drop PDF or image files';

export function sortDroppedPaths(paths: readonly string[]): { pdfs: string[]; images: string[] } {
  const lower = (path: string) => path.toLowerCase();
  return {
    pdfs: paths.filter((path) => lower(path).endsWith('.pdf')),
    images: paths.filter(isImagePath),
  };
}

/** Each dropped PDF opens in its own tab at once; while merging, they join the merge list. */
export function handleDroppedPaths(paths: readonly string[]): void {
  const { pdfs, images } = sortDroppedPaths(paths);
  const app = useAppStore.getState();
  if (pdfs.length === 0 && images.length === 0) {
    app.showToast(DROP_HINT_TOAST);
    return;
  }
  if (app.mergeOpen) {
    app.addMergeFiles(pdfs);
    return;
  }
  for (const path of pdfs) void openPdfPath(path);
  if (images.length > 0) void openImagePathsAsPdf(images);
}
