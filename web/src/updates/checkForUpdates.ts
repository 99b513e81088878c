// The update flow: offer, download and install, restart. Silent at start-up
// (only an offer is shown), with toasts when the user asked.

import { errorText } from '../document/names';
import { ask, checkForUpdate, downloadAndInstallUpdate, restartProgram } from '../native';
import { useAppStore } from '../stores/appStore';

export const UP_TO_DATE_TOAST = 'Korvenast is up to date';
export const DOWNLOADING_TOAST = 'Downloading update…';

/** Runs the whole flow; never throws. */
export async function checkForUpdates(silent = true): Promise<void> {
  const app = useAppStore.getState();
  try {
    const offer = await checkForUpdate();
    if (!offer) {
      if (!silent) app.showToast(UP_TO_DATE_TOAST);
      return;
    }
    const install = await ask(
      `Korvenast ${offer.version} is available (you have ${offer.currentVersion}).\n\n${offer.body ?? ''}\n\nDownload and install now?`,
      { title: 'Update available', kind: 'info' },
    );
    if (!install) return;
    app.showToast(DOWNLOADING_TOAST);
    await downloadAndInstallUpdate();
    const restart = await ask('The update is installed. Restart Korvenast to finish?', {
      title: 'Update ready',
      kind: 'info',
    });
    if (restart) await restartProgram();
  } catch (error) {
    if (silent) console.warn('update check failed', error);
    else app.showToast(`Update check failed: ${errorText(error)}`);
  }
}
