// pdf.js, as the page uses it: one module worker from our own origin for every
// document of the window, and no code built at run time (the page's policy
// admits neither eval nor inline scripts).

// The legacy build, made for engines that lag behind the newest ones, such
// as this platform's web view.
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs';
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';
import { installStreamIteration } from './streamIteration';

installStreamIteration();

export type PDFDocumentProxy = pdfjs.PDFDocumentProxy;
export type PDFPageProxy = pdfjs.PDFPageProxy;
export const { AnnotationMode, TextLayer } = pdfjs;
export type TextLayer = pdfjs.TextLayer;

// Where the build puts pdf.js's image decoders.
const WASM_URL = '/pdfjs/';

let sharedWorker: pdfjs.PDFWorker | undefined;

// The worker is handed to pdf.js as a port: given only its address, pdf.js
// would judge our custom-scheme origin foreign and wrap the worker in a blob,
// and destroying one document would tear down the worker the others share.
// Where there is no web worker (the unit tests run in Node) pdf.js parses
// in-process.
function documentWorker(): pdfjs.PDFWorker | undefined {
  if (typeof Worker === 'undefined') return undefined;
  sharedWorker ??= pdfjs.PDFWorker.create({
    port: new Worker(workerUrl, { type: 'module', name: 'pdf.js' }),
  });
  return sharedWorker;
}

/**
 * Parses the bytes into a pdf.js document. The bytes are handed over to the
 * worker and are unusable afterwards: pass a copy when they are still needed.
 * A password-protected file fails with an error named "PasswordException".
 */
export function loadPdf(data: Uint8Array): Promise<PDFDocumentProxy> {
  const worker = documentWorker();
  return pdfjs.getDocument({
    data,
    isEvalSupported: false,
    verbosity: pdfjs.VerbosityLevel.ERRORS,
    ...(worker ? { worker, wasmUrl: WASM_URL } : {}),
  }).promise;
}

export function isPasswordError(error: unknown): boolean {
  return error instanceof Error && error.name === 'PasswordException';
}
