// Handing addresses and files to the system.

import { invoke } from './invoke';

/** Opens an address with the system's handler (the host admits only some schemes). */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}

/** Shows a file in the system's file manager. */
export async function revealItemInDir(path: string): Promise<void> {
  await invoke('plugin:opener|reveal_item_in_dir', { path });
}
