// The page's own copy of pdf-lib, for fixtures the tests write.

import { createRequire } from 'node:module';

const require = createRequire(new URL('../../../web/package.json', import.meta.url));
export const { PDFDocument, PDFHexString, PDFName, PDFOperator, PDFString, StandardFonts, degrees, rgb } =
  require('@cantoo/pdf-lib');
