// The PDF writing the page hands to its writer worker: each operation takes
// plain data (bytes, markups, values, font files) and answers bytes. They run
// the same functions the page ran before, only on the worker's thread.

import type { Annot } from '../../markup';
import type { FormValue } from '../../stores/docStore';
import { setWindowsFontLoader } from '../../fonts/windowsFontLoader';
import { mergeSources, parseSource, type ParsedSource } from '../pages/merge';
import { extractPages } from '../pages/extract';
import {
  openGraphDocument,
  rebuildGraphDocument,
  type GraphDocument,
} from '../pages/graphDocument';
import type { BlankPage, GraphPage } from '../pages/pageGraph';
import { flattenedBytes } from '../save/draw';
import { savedBytes, type EmbedOptions } from '../save/embedAnnots';
import { withoutNativeAnnots } from '../save/sidecar';
import { parseSidecar } from '../save/sidecarReading';
import { nextTurn } from '../phases';
import { Holder } from './holder';

/** Font files by their Windows name, read by the page (the worker cannot reach the host). */
export type FontFiles = Record<string, Uint8Array>;

export interface SaveArgs {
  bytes: Uint8Array;
  annots: readonly Annot[];
  formValues: Record<string, FormValue>;
  options: EmbedOptions;
  fonts: FontFiles;
  /** The bytes are the file's own, and an update after them is written where the file allows one. */
  asUpdate?: boolean;
}

export interface FlattenArgs {
  bytes: Uint8Array;
  annots: readonly Annot[];
  formValues: Record<string, FormValue>;
  fonts: FontFiles;
}

/** Makes the font files the page read the ones the running operation embeds. */
export function serveFonts(fonts: FontFiles): void {
  setWindowsFontLoader((file) =>
    Object.hasOwn(fonts, file)
      ? Promise.resolve(fonts[file]!)
      : Promise.reject(new Error(`The font ${file} could not be read`)),
  );
}

export interface ExtractArgs {
  bytes: Uint8Array;
  pages: readonly number[];
  annots: readonly Annot[];
}

export interface MergeArgs {
  parts: { handle: number; pages: readonly number[]; markups: readonly Annot[] }[];
}

export type Progress = (done: number, total: number) => void;
/** Whether the page asked the running operation to stop. */
export type Stopped = () => boolean;

export interface RebuildArgs {
  handle: number;
  graph: readonly GraphPage[];
  blanks: readonly BlankPage[];
}

/**
 * Work made ahead of need, which pauses at turns of the worker's event loop: the other requests start at its next
 * pause rather than after it (serve.ts).
 */
export const GIVING_WAY: ReadonlySet<string> = new Set(['preparePageGraph']);

const pageGraphsHeld = new Holder<GraphDocument>('Document is no longer open');
const mergeSourcesHeld = new Holder<ParsedSource>('A file to merge is no longer loaded');

export const documentWriterOps = {
  save: ({ bytes, annots, formValues, options, fonts, asUpdate = false }: SaveArgs) => {
    serveFonts(fonts);
    return savedBytes(bytes, annots, formValues, options, asUpdate);
  },
  flatten: ({ bytes, annots, formValues, fonts }: FlattenArgs) => {
    serveFonts(fonts);
    return flattenedBytes(bytes, annots, formValues);
  },
  readSavedMarkups: ({ content }: { content: Uint8Array }) =>
    Promise.resolve(parseSidecar(content)),
  stripNativeCopies: ({ bytes, keptIds }: { bytes: Uint8Array; keptIds: readonly string[] }) =>
    withoutNativeAnnots(bytes, keptIds),
  extract: ({ bytes, pages, annots }: ExtractArgs) => extractPages(bytes, pages, annots),
  openPageGraph: async ({ bytes }: { bytes: Uint8Array }) => {
    const { document, opened } = await openGraphDocument(bytes);
    return { handle: pageGraphsHeld.hold(document), opened };
  },
  preparePageGraph: async ({ bytes }: { bytes: Uint8Array }) => {
    const { document, opened } = await openGraphDocument(bytes, nextTurn);
    return { handle: pageGraphsHeld.hold(document), opened };
  },
  rebuildPageGraph: ({ handle, graph, blanks }: RebuildArgs) =>
    rebuildGraphDocument(pageGraphsHeld.get(handle), graph, blanks),
  releasePageGraph: ({ handle }: { handle: number }) => {
    pageGraphsHeld.release([handle]);
    return Promise.resolve(null);
  },
  openMergeSource: async ({ bytes }: { bytes: Uint8Array }) => {
    const { source, facts } = await parseSource(bytes);
    return { handle: mergeSourcesHeld.hold(source), ...facts };
  },
  merge: ({ parts }: MergeArgs, onProgress: Progress) =>
    mergeSources(
      parts.map(({ handle, pages, markups }) => ({
        source: mergeSourcesHeld.get(handle),
        pages,
        markups,
      })),
      onProgress,
    ),
  releaseMergeSources: ({ handles }: { handles: readonly number[] }) => {
    mergeSourcesHeld.release(handles);
    return Promise.resolve(null);
  },
};

/**
 * The operations of the documents the program builds from a user's choices (packages, reports, filled forms):
 * their code lives with each feature, above this folder, and the application's worker entry serves them
 * (app/writerOps.ts declares them here).
 */
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface BuilderWriterOps {}

export type WriterOps = typeof documentWriterOps & BuilderWriterOps;
export type WriterOp = keyof WriterOps;
