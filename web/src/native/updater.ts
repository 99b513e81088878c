// The updater and process-control plug-ins: the feed and the package's
// signature check are the host's; the page only asks and restarts.

import { invoke } from './invoke';

/** A newer version published on the update feed. */
export interface UpdateOffer {
  version: string;
  currentVersion: string;
  /** Release notes. */
  body?: string | null;
}

/** The offer of the feed, or null when the running version is current. */
export function checkForUpdate(): Promise<UpdateOffer | null> {
  return invoke<UpdateOffer | null>('plugin:updater|check');
}

/** Downloads the offered package, verifies its signature and installs it. */
export async function downloadAndInstallUpdate(): Promise<void> {
  await invoke('plugin:updater|download_and_install');
}

/** Starts the program again; this process ends. */
export async function restartProgram(): Promise<void> {
  await invoke('plugin:process|restart');
}
