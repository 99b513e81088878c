import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { useAppStore } from '../stores/appStore';
import { BLOCKED_LINK_TOAST, isSafeUrl, openExternalUrl } from './externalLinks';

function host({ yes = false, openError }: { yes?: boolean; openError?: string } = {}) {
  return fakeIpc((command): IpcReply | undefined => {
    if (command === 'plugin:dialog|message') return { json: yes };
    if (command === 'plugin:opener|open_url' && openError) return { error: openError };
    return undefined;
  });
}

const opened = (ipc: ReturnType<typeof fakeIpc>) =>
  ipc.calls.filter((c) => c.command === 'plugin:opener|open_url').map((c) => c.args);
const asked = (ipc: ReturnType<typeof fakeIpc>) =>
  ipc.calls.filter((c) => c.command === 'plugin:dialog|message').map((c) => c.args);

describe('isSafeUrl', () => {
  it.each([
    ['https://example.com/a', true],
    ['HTTPS://EXAMPLE.COM/', true],
    ['ms-settings:defaultapps', true],
    ['ms-settings:defaultapps?x', false],
    ['http://example.com/', false],
    ['mailto:a@example.com', false],
    ['/relative/page', false],
    ['not a url', false],
  ])('%s → %s', (url, safe) => expect(isSafeUrl(url)).toBe(safe));
});

describe('openExternalUrl', () => {
  beforeEach(() => {
    vi.restoreAllMocks();
    useAppStore.setState({ toast: null });
  });

  it('opens https and the default-apps page without asking', async () => {
    const ipc = host();
    await openExternalUrl('https://example.com/');
    await openExternalUrl('ms-settings:defaultapps');
    expect(asked(ipc)).toEqual([]);
    expect(opened(ipc)).toEqual([
      { url: 'https://example.com/' },
      { url: 'ms-settings:defaultapps' },
    ]);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('asks before http, shortening a long address (Yes = %s opens %i)', async (yes, count) => {
    const ipc = host({ yes });
    const url = `HTTP://example.com/${'a'.repeat(200)}`;
    await openExternalUrl(url);
    expect(asked(ipc)).toEqual([
      expect.objectContaining({
        title: 'Open link?',
        kind: 'warning',
        buttons: 'YesNo',
        message: `This link uses an unencrypted http:// address:\n\n${url.slice(0, 90)}…\n\nOpen it in your browser?`,
      }),
    ]);
    expect(opened(ipc)).toHaveLength(count);
  });

  it.each(['mailto:a@example.com', 'file:///etc/passwd', 'javascript:alert(1)', 'docs/page.html'])(
    'refuses %s with the toast',
    async (url) => {
      vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      const ipc = host({ yes: true });
      await openExternalUrl(url);
      expect(ipc.calls).toEqual([]);
      expect(useAppStore.getState().toast).toBe(BLOCKED_LINK_TOAST);
    },
  );

  it.each([
    ['https://example.com/', "Couldn't open the link: no handler"],
    [
      'ms-settings:defaultapps',
      'Couldn’t open system settings — open Settings > Apps > Default apps manually.',
    ],
  ])('tells when the system cannot open %s', async (url, toast) => {
    host({ openError: 'no handler' });
    await openExternalUrl(url);
    expect(useAppStore.getState().toast).toBe(toast);
  });
});
