// What a launch's argument list asks for: the command line of this start, and
// the arguments a second launch hands over to this running instance.

import { openPdfPath } from '../document/open';
import { printDoc } from '../print/printDoc';
import { useAppStore } from '../stores/appStore';

export const MERGE_FLAG = '--korvenast-merge';
export const PRINT_FLAG = '--korvenast-print';

/** The PDF paths among the arguments, in their order; flags and other files are left out. */
export function launchPdfPaths(args: readonly string[]): string[] {
  return args.filter((arg) => !arg.startsWith('-') && arg.toLowerCase().endsWith('.pdf'));
}

/**
 * A second launch's path as this instance must open it: a relative path is
 * taken from the folder that launch ran in, not from ours.
 */
export function resolveAgainst(path: string, cwd: string | undefined): string {
  if (path.startsWith('/') || !cwd) return path;
  return `${cwd.replace(/\/+$/, '')}/${path.replace(/^\.\//, '')}`;
}

/** Opens what the arguments name, one file after another; with the merge flag, lists them for merging. */
export async function handleLaunchArgs(args: readonly string[]): Promise<void> {
  const paths = launchPdfPaths(args);
  if (paths.length === 0) return;
  if (args.includes(MERGE_FLAG)) {
    const app = useAppStore.getState();
    app.addMergeFiles(paths);
    app.setMergeOpen(true);
    return;
  }
  const print = args.includes(PRINT_FLAG);
  for (const path of paths) {
    await openPdfPath(path);
    if (!print) continue;
    const tab = useAppStore.getState().tabs.find((t) => t.path === path && !t.loading);
    if (tab) await printDoc(tab.id);
  }
}

export interface SingleInstancePayload {
  args?: unknown;
  cwd?: unknown;
}

/** The argument list of a second launch with its relative paths made whole. */
export function secondLaunchArgs(payload: SingleInstancePayload): string[] {
  const args = Array.isArray(payload.args)
    ? payload.args.filter((arg): arg is string => typeof arg === 'string')
    : [];
  const cwd = typeof payload.cwd === 'string' ? payload.cwd : undefined;
  return args.map((arg) => (arg.startsWith('-') ? arg : resolveAgainst(arg, cwd)));
}
