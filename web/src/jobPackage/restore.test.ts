import { describe, expect, it } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import type { JobPackageManifest } from '../packages/manifest';
import { markUnavailable, restoreFromManifest } from './restore';

describe('a package read back from its manifest', () => {
  it('takes every field only in the shape the builder uses', () => {
    const restored = restoreFromManifest({
      version: 1,
      meta: { packageType: 'bogus', jobName: 7, customer: 'Ann' },
      pdfs: [{ path: '/h/a.pdf', label: null }, 'junk'],
      photos: [
        { sourceId: 'x', path: '/h/x.jpg', pairRole: 'sideways', standalone: 'yes' },
        { sourceId: 'x', path: '/h/y.jpg' },
      ],
      options: { photoLayout: 'collage', includeToc: false },
    } as unknown as JobPackageManifest);
    expect(restored.meta).toMatchObject({ packageType: 'closeout', jobName: '', customer: 'Ann' });
    expect(restored.documents.map((d) => [d.path, d.label])).toEqual([
      ['/h/a.pdf', ''],
      ['', ''],
    ]);
    expect(restored.photos[0]).toEqual({ id: 'x', kind: 'photo', path: '/h/x.jpg', label: '' });
    expect(restored.photos[1]!.id).not.toBe('x');
    expect(restored.options).toMatchObject({
      photoLayout: 'large',
      includeToc: false,
      includeCover: true,
    });
  });

  it("asks the host about every item with the package's origin, and unmarks one whose file is back", async () => {
    const refused: Record<string, string> = {
      '/h/gone.pdf': 'not found',
      '/etc/passwd': 'a system file',
    };
    const ipc = fakeIpc((command, args) => {
      if (command !== 'package_item_refusal') return undefined;
      const { path } = args as { path: string };
      if (path === '/h/broken.jpg') return { error: 'host failed' };
      return { json: refused[path] ?? null };
    });
    const item = (path: string, kind: 'pdf' | 'photo', unavailable?: true) => ({
      id: path,
      kind,
      path,
      label: '',
      ...(unavailable ? { unavailable } : {}),
    });
    const marked = await markUnavailable(
      [
        item('/h/there.pdf', 'pdf'),
        item('/h/gone.pdf', 'pdf'),
        item('/etc/passwd', 'pdf'),
        item('/h/back.jpg', 'photo', true),
        item('/h/broken.jpg', 'photo'),
      ],
      false,
    );
    expect(marked.map((entry) => entry.unavailable ?? false)).toEqual([
      false,
      true,
      true,
      false,
      true,
    ]);
    expect(marked[3]).not.toHaveProperty('unavailable');
    expect(ipc.calls.map((call) => call.args)).toContainEqual({
      path: '/h/back.jpg',
      kind: 'photo',
      builtHere: false,
    });
    expect(ipc.commands().every((command) => command === 'package_item_refusal')).toBe(true);
  });
});
