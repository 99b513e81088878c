// pdf.js, as the page uses it: loaded when first needed, one module worker
// from our own origin for the documents of the window (replaced once none is
// left in it, and retired when a document is opened in place of another), and
// no code built at run time (the page's policy admits neither eval nor inline
// scripts).

// The legacy build, made for engines that lag behind the newest ones, such
// as this platform's web view.
import type * as Pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs';
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';
import { drawingDocument } from './drawingDocument';
import { installStreamIteration } from './streamIteration';
import { WorkerLife } from './workerLife';

export type PDFDocumentProxy = Pdfjs.PDFDocumentProxy;
export type PDFPageProxy = Pdfjs.PDFPageProxy;
export type TextLayer = Pdfjs.TextLayer;

// Where the build puts pdf.js's image decoders.
const WASM_URL = '/pdfjs/';

let loading: Promise<typeof Pdfjs> | undefined;
let loaded: typeof Pdfjs | undefined;

/** A worker and the count of the documents in it. */
interface RendererWorker {
  pdfjs: Pdfjs.PDFWorker;
  port: Worker;
  life: WorkerLife;
}

// The worker new documents go to.
let current: RendererWorker | undefined;

function pdfjsModule(): Promise<typeof Pdfjs> {
  loading ??= import('pdfjs-dist/legacy/build/pdf.mjs').then((module) => {
    installStreamIteration();
    loaded = module;
    return module;
  });
  return loading;
}

/** pdf.js once a document has been loaded, for the views of loaded documents. */
export function pdfjs(): typeof Pdfjs {
  if (!loaded) throw new Error('pdf.js is not loaded yet');
  return loaded;
}

// The worker is handed to pdf.js as a port: given only its address, pdf.js
// would judge our custom-scheme origin foreign and wrap the worker in a blob,
// and destroying one document would tear down the worker the others share.
// Where there is no web worker (the unit tests run in Node) pdf.js parses
// in-process.
async function documentWorker(): Promise<RendererWorker | undefined> {
  if (typeof Worker === 'undefined') return undefined;
  const { PDFWorker } = await pdfjsModule();
  if (!current) {
    const port = new Worker(workerUrl, { type: 'module', name: 'pdf.js' });
    const worker: RendererWorker = {
      pdfjs: PDFWorker.create({ port }),
      port,
      life: new WorkerLife(() => {
        worker.pdfjs.destroy();
        port.terminate();
        if (current !== worker) return;
        current = undefined;
        void warmUpPdf();
      }),
    };
    current = worker;
  }
  return current;
}

// Each document's end in the count above; a document destroyed twice counts once.
const endings = new WeakMap<PDFDocumentProxy, (destroyed: Promise<unknown>) => void>();

/** Loads pdf.js and starts its worker, so the next document opens without waiting for them. */
export function warmUpPdf(): Promise<void> {
  return documentWorker().then(
    () => undefined,
    (error: unknown) => console.warn('pdf.js did not start', error),
  );
}

/**
 * Parses the bytes into a pdf.js document. The bytes are handed over to the
 * worker and are unusable afterwards: pass a copy when they are still needed.
 * A password-protected file fails with an error named "PasswordException".
 * `freshWorker` is for a document that takes another's place: the worker's
 * heap keeps what it ever held until it ends, so the new document starts a
 * worker of its own and the old one ends with the documents left in it.
 */
export async function loadPdf(
  data: Uint8Array,
  { freshWorker = false }: { freshWorker?: boolean } = {},
): Promise<PDFDocumentProxy> {
  const { getDocument, VerbosityLevel } = await pdfjsModule();
  if (freshWorker && current) {
    current.life.retire();
    current = undefined;
  }
  const worker = await documentWorker();
  const end = worker ? worker.life.begin() : () => undefined;
  let task: Pdfjs.PDFDocumentLoadingTask | undefined;
  try {
    task = getDocument({
      data,
      isEvalSupported: false,
      ownerDocument: drawingDocument(),
      verbosity: VerbosityLevel.ERRORS,
      ...(worker ? { worker: worker.pdfjs, wasmUrl: WASM_URL } : {}),
    });
    const pdf = await task.promise;
    endings.set(pdf, end);
    return pdf;
  } catch (error) {
    // A load that failed (a wrong password, a broken file) still holds its
    // half-read document in the worker until its task is destroyed.
    end(task ? task.destroy() : Promise.resolve());
    throw error;
  }
}

/** Ends the document in the renderer and frees what it holds there; what was still asked of it is never answered. */
export function destroyPdf(pdf: PDFDocumentProxy): void {
  const destroyed = pdf.loadingTask.destroy();
  destroyed.catch(() => undefined);
  endings.get(pdf)?.(destroyed);
  endings.delete(pdf);
}

export function isPasswordError(error: unknown): boolean {
  return error instanceof Error && error.name === 'PasswordException';
}
