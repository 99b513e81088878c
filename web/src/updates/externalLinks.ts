// The page's one way to an address outside the program.

import { errorText } from '../document/names';
import { ask, openUrl } from '../native';
import { useAppStore } from '../stores/appStore';

/** Addresses that open without asking although they are not https. */
export const SAFE_SPECIAL_URLS: ReadonlySet<string> = new Set(['ms-settings:defaultapps']);

const SHOWN_ADDRESS_MAX = 90;

export const BLOCKED_LINK_TOAST = 'Blocked a link with an unsupported address.';
export const SETTINGS_FAILED_TOAST =
  'Couldn’t open system settings — open Settings > Apps > Default apps manually.';

function protocolOf(url: string): string | null {
  try {
    return new URL(url).protocol;
  } catch {
    return null;
  }
}

export function isSafeUrl(url: string): boolean {
  return SAFE_SPECIAL_URLS.has(url) || protocolOf(url) === 'https:';
}

export function isHttpUrl(url: string): boolean {
  return protocolOf(url) === 'http:';
}

/** Hands the address to the system's default handler. */
export function openWithOpener(url: string): Promise<void> {
  return openUrl(url);
}

function shownAddress(url: string): string {
  return url.length > SHOWN_ADDRESS_MAX ? `${url.slice(0, SHOWN_ADDRESS_MAX)}…` : url;
}

/** https and the default-apps page open at once, http after a Yes; anything else is refused. Never throws. */
export async function openExternalUrl(url: string): Promise<void> {
  const app = useAppStore.getState();
  try {
    if (!isSafeUrl(url)) {
      if (!isHttpUrl(url)) {
        console.warn('Blocked unsafe external URL:', url);
        app.showToast(BLOCKED_LINK_TOAST);
        return;
      }
      const agreed = await ask(
        `This link uses an unencrypted http:// address:\n\n${shownAddress(url)}\n\nOpen it in your browser?`,
        { title: 'Open link?', kind: 'warning' },
      );
      if (!agreed) return;
    }
    await openWithOpener(url);
  } catch (error) {
    app.showToast(
      url.startsWith('ms-settings:')
        ? SETTINGS_FAILED_TOAST
        : `Couldn't open the link: ${errorText(error)}`,
    );
  }
}
