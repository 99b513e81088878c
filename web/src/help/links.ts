// Opening the program's own fixed https pages (project pages, the AI
// provider's key page) in the system's browser.

import { errorText } from '../document/names';
import { openUrl } from '../native';
import { useAppStore } from '../stores/appStore';

/** Opens one of our own https addresses; a failure is a toast. */
export async function openWebPage(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch (error) {
    useAppStore.getState().showToast(`Couldn't open the link: ${errorText(error)}`);
  }
}
