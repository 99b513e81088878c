import { beforeEach, describe, expect, it, vi } from 'vitest';

// Each template's bytes name its path (and its edition, once changed), so the fake renderer can tell which one it
// drew. Application data lives in a map that outlasts a page.
const editions = new Map<string, number>();
const appData = new Map<string, string>();
// As the host's records: a record that cannot be read is kept unless the writer says to replace it.
const unreadable = new Set<string>();
// Writes that fail before one goes through, as a full disk would.
let failingWrites = 0;
vi.mock('../native', () => ({
  readFileBytes: (path: string) =>
    Promise.resolve(new TextEncoder().encode(`${path}#${editions.get(path) ?? 0}`)),
  loadAppData: (key: string) => {
    try {
      return Promise.resolve(JSON.parse(appData.get(key) ?? 'null'));
    } catch {
      unreadable.add(key);
      return Promise.resolve(null);
    }
  },
  saveAppData: (key: string, value: unknown, options?: { replaceUnreadable?: boolean }) => {
    if (failingWrites > 0) {
      failingWrites--;
      return Promise.reject(new Error('disk full'));
    }
    if (!unreadable.has(key) || options?.replaceUnreadable) appData.set(key, JSON.stringify(value));
    return Promise.resolve();
  },
}));

const drawn: string[] = [];
vi.mock('../document/pdf', () => ({
  loadPdf: (bytes: Uint8Array) => {
    const path = new TextDecoder().decode(bytes).split('#')[0]!;
    const viewport = { width: 100, height: 130 };
    return Promise.resolve({
      getPage: () =>
        Promise.resolve({
          getViewport: () => viewport,
          render: () => {
            drawn.push(path);
            return { promise: Promise.resolve() };
          },
        }),
    });
  },
  destroyPdf: () => undefined,
}));

let { templateThumbnail } = await import('./thumbnails');

// Each drawing gives a picture of its own, so a picture shown can be told from one drawn again.
let pictures = 0;
beforeEach(() => {
  drawn.length = 0;
  vi.stubGlobal('document', {
    createElement: () => ({
      width: 0,
      height: 0,
      toDataURL: () => `data:image/png;base64,${++pictures}`,
    }),
  });
});

const wanted = () => new AbortController().signal;
const urlOf = async (path: string, width = 120) => {
  const thumbnail = await templateThumbnail(path, width, wanted());
  return thumbnail.state === 'image' ? thumbnail.url : thumbnail.state;
};

describe('template pictures', () => {
  it('draws in turn only the pictures still wanted when their turn comes', async () => {
    const cards = ['/a.pdf', '/b.pdf', '/c.pdf'].map((path) => ({
      path,
      wanted: new AbortController(),
    }));
    const pictures = cards.map((card) => templateThumbnail(card.path, 120, card.wanted.signal));
    // The start page gives way to a document while the first picture is drawn.
    cards[1]!.wanted.abort();
    cards[2]!.wanted.abort();
    expect((await Promise.all(pictures)).map((p) => p.state)).toEqual([
      'image',
      'failed',
      'failed',
    ]);
    expect(drawn).toEqual(['/a.pdf']);

    // A card shown again later draws its picture.
    const again = await templateThumbnail('/b.pdf', 120, new AbortController().signal);
    expect(again.state).toBe('image');
    expect(drawn).toEqual(['/a.pdf', '/b.pdf']);
  });

  it('shows at a later start the pictures kept from an earlier one, and draws again a file that changed', async () => {
    appData.clear();
    const first = {
      a: await urlOf('/kept/a.pdf'),
      b: await urlOf('/kept/b.pdf'),
      wide: await urlOf('/kept/a.pdf', 160),
    };
    expect(drawn).toEqual(['/kept/a.pdf', '/kept/b.pdf', '/kept/a.pdf']);

    // A new page: nothing in memory, the stored record read afresh.
    vi.resetModules();
    ({ templateThumbnail } = await import('./thumbnails'));
    editions.set('/kept/b.pdf', 1);
    drawn.length = 0;
    expect(await urlOf('/kept/a.pdf')).toBe(first.a);
    expect(await urlOf('/kept/a.pdf', 160)).toBe(first.wide);
    const changed = await urlOf('/kept/b.pdf');
    expect(changed).not.toBe(first.b);
    expect(drawn).toEqual(['/kept/b.pdf']);

    // What was drawn again is what the next start finds.
    vi.resetModules();
    ({ templateThumbnail } = await import('./thumbnails'));
    drawn.length = 0;
    expect(await urlOf('/kept/b.pdf')).toBe(changed);
    expect(drawn).toEqual([]);
  });

  it.each([
    [
      'entries of the wrong shape',
      JSON.stringify({ pictures: { '120:/bad.pdf': { digest: 1, url: 'javascript:' } } }),
    ],
    ['a record that is not JSON', '{"pictures": '],
  ])(
    'draws the pictures again over a stored record with %s, and keeps them from then on',
    async (_, record) => {
      appData.set('template-thumbnails', record);
      for (const expected of [['/bad.pdf'], []]) {
        vi.resetModules();
        ({ templateThumbnail } = await import('./thumbnails'));
        drawn.length = 0;
        expect(await urlOf('/bad.pdf')).toMatch(/^data:image\/png;base64,\d+$/);
        expect(drawn).toEqual(expected);
      }
    },
  );

  it('keeps pictures drawn after a write that failed', async () => {
    appData.clear();
    vi.resetModules();
    ({ templateThumbnail } = await import('./thumbnails'));
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    failingWrites = 1;
    await urlOf('/full/a.pdf');
    await vi.waitFor(() => expect(logged).toHaveBeenCalled());
    logged.mockRestore();
    const b = await urlOf('/full/b.pdf');
    await vi.waitFor(() => expect(appData.get('template-thumbnails')).toContain('/full/b.pdf'));

    vi.resetModules();
    ({ templateThumbnail } = await import('./thumbnails'));
    drawn.length = 0;
    expect(await urlOf('/full/b.pdf')).toBe(b);
    expect(drawn).toEqual([]);
  });
});
