// The features that take part in opening a document.

import { registerOpenSteps } from '../document/open';
import { isImagePath, openImagePathsAsPdf } from '../images/imageImport';
import { checkScanned } from '../jobs/scanned';
import { pageRenders } from '../viewer/renderQueue';

export function registerOpenFeatures(): void {
  registerOpenSteps({
    renderIdle: () => pageRenders.idle(),
    afterOpen: checkScanned,
    isPicturePath: isImagePath,
    openPictures: openImagePathsAsPdf,
  });
}
