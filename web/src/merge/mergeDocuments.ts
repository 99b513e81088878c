// Merging from the page's side: each file is parsed once in the writer worker
// while the dialog lists it, and the merge is written there from those parses.

import { buildSaveBytes } from '../document/save/saving';
import { phase } from '../document/phases';
import { runWriter } from '../document/writer/client';
import type { Annot } from '../markup';
import { readFileBytes } from '../native';
import { useAppStore } from '../stores/appStore';
import type { Tab } from '../stores/types';
import type { SourceFacts } from '../document/pages/merge';

export { carryMarkups } from '../document/pages/merge';

/** A file parsed in the writer worker, held there under `handle` until released. */
export interface MergeSource extends SourceFacts {
  handle: number;
}

export interface MergePart {
  source: MergeSource;
  /** Page numbers in the order taken; repeats allowed. */
  pages: readonly number[];
  markups: readonly Annot[];
}

/** The tab of this window that shows the file (paths compared exactly, as everywhere here). */
export function tabOfPath(path: string): Tab | undefined {
  return useAppStore.getState().tabs.find((tab) => tab.path !== '' && tab.path === path);
}

/** An open tab gives its state as Save would write it now; any other file is read from disk. */
export async function loadMergeSource(path: string): Promise<MergeSource> {
  const tab = tabOfPath(path);
  const fromTab = tab ? await buildSaveBytes(tab.id) : null;
  // Both are this call's own bytes, so they are handed over whole.
  const bytes = fromTab ?? (await readFileBytes(path));
  return runWriter('openMergeSource', { bytes }, [bytes.buffer as ArrayBuffer]);
}

export function mergeParts(
  parts: readonly MergePart[],
  onProgress?: (done: number, total: number) => void,
): Promise<Uint8Array> {
  return phase('merge: write in the writer', () =>
    runWriter(
      'merge',
      {
        parts: parts.map(({ source, pages, markups }) => ({
          handle: source.handle,
          pages,
          markups,
        })),
      },
      [],
      onProgress,
    ),
  );
}

/** Lets the worker drop the parses; the sources cannot be merged afterwards. */
export function releaseMergeSources(sources: Iterable<MergeSource>): void {
  const handles = [...sources].map((source) => source.handle);
  if (handles.length > 0) void runWriter('releaseMergeSources', { handles });
}
