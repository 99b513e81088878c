// The job-package manifest in a PDF: written into and read from the document's Keywords.

import {
  PDFDict,
  PDFDocument,
  PDFHexString,
  PDFName,
  PDFString,
  pdfDocEncodingDecode,
} from '@cantoo/pdf-lib';
import { toBase64 } from '../encoding/base64';
import {
  PACKAGE_KEYWORD_PREFIX,
  PACKAGE_SUBJECT,
  splitKeywords,
  type JobPackageManifest,
} from './manifest';

/**
 * The document's Keywords text. The writer's own reading spreads every character into one call, which overflows
 * the stack on a manifest of a megabyte: this one decodes a slice at a time.
 */
function keywordsOf(doc: PDFDocument): string | undefined {
  const info = doc.context.lookup(doc.context.trailerInfo.Info);
  const value = info instanceof PDFDict ? info.lookup(PDFName.of('Keywords')) : undefined;
  if (!(value instanceof PDFString || value instanceof PDFHexString)) return undefined;
  return decodePdfText(value.asBytes());
}

const TEXT_SLICE = 8192;

function decodePdfText(bytes: Uint8Array): string {
  if (bytes[0] === 0xfe && bytes[1] === 0xff)
    return new TextDecoder('utf-16be').decode(bytes.subarray(2));
  if (bytes[0] === 0xff && bytes[1] === 0xfe)
    return new TextDecoder('utf-16le').decode(bytes.subarray(2));
  const slices: string[] = [];
  for (let i = 0; i < bytes.length; i += TEXT_SLICE) {
    slices.push(pdfDocEncodingDecode(bytes.subarray(i, i + TEXT_SLICE)));
  }
  return slices.join('');
}

/** Sets the manifest as the last keyword (replacing an older one) and the Subject. */
export function writePackageManifest(doc: PDFDocument, manifest: JobPackageManifest): void {
  const encoded = toBase64(new TextEncoder().encode(JSON.stringify(manifest)));
  const kept = splitKeywords(keywordsOf(doc)).filter(
    (keyword) => !keyword.startsWith(PACKAGE_KEYWORD_PREFIX),
  );
  doc.setKeywords([...kept, PACKAGE_KEYWORD_PREFIX + encoded]);
  doc.setSubject(PACKAGE_SUBJECT);
}
