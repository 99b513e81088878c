// The PDF writing the page hands to its writer worker: each operation takes
// plain data (bytes, markups, values, font files) and answers bytes. They run
// the same functions the page ran before, only on the worker's thread.

import type { Annot } from '../../markup';
import type { FormValue } from '../../stores/docStore';
import { setWindowsFontLoader } from '../../fonts/windowsFontLoader';
import { flattenedBytes } from '../save/draw';
import { savedBytes } from '../save/embedAnnots';

/** Font files by their Windows name, read by the page (the worker cannot reach the host). */
export type FontFiles = Record<string, Uint8Array>;

export interface SaveArgs {
  bytes: Uint8Array;
  annots: readonly Annot[];
  formValues: Record<string, FormValue>;
  keepOldSidecar: boolean;
  fonts: FontFiles;
}

export interface FlattenArgs {
  bytes: Uint8Array;
  annots: readonly Annot[];
  formValues: Record<string, FormValue>;
  fonts: FontFiles;
}

function serveFonts(fonts: FontFiles): void {
  setWindowsFontLoader((file) =>
    Object.hasOwn(fonts, file)
      ? Promise.resolve(fonts[file]!)
      : Promise.reject(new Error(`The font ${file} could not be read`)),
  );
}

export const writerOps = {
  save: ({ bytes, annots, formValues, keepOldSidecar, fonts }: SaveArgs) => {
    serveFonts(fonts);
    return savedBytes(bytes, annots, formValues, { keepOldSidecar });
  },
  flatten: ({ bytes, annots, formValues, fonts }: FlattenArgs) => {
    serveFonts(fonts);
    return flattenedBytes(bytes, annots, formValues);
  },
};

export type WriterOps = typeof writerOps;
export type WriterOp = keyof WriterOps;
