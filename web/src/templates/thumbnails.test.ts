import { beforeEach, describe, expect, it, vi } from 'vitest';

// Each template's bytes name its path, so the fake renderer can tell which one it drew.
vi.mock('../native', () => ({
  readFileBytes: (path: string) => Promise.resolve(new TextEncoder().encode(path)),
}));

const drawn: string[] = [];
vi.mock('../document/pdf', () => ({
  loadPdf: (bytes: Uint8Array) => {
    const path = new TextDecoder().decode(bytes);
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

const { templateThumbnail } = await import('./thumbnails');

beforeEach(() => {
  drawn.length = 0;
  vi.stubGlobal('document', {
    createElement: () => ({ width: 0, height: 0, toDataURL: () => 'data:image/png;base64,' }),
  });
});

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
});
