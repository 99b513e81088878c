import { describe, expect, it } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import type { JobPackageManifest } from '../packages/manifest';
import { isAcceptablePath, markUnavailable, restoreFromManifest } from './restore';

describe('a package read back from its manifest', () => {
  it.each([
    ['/home/ann/Job/plan.pdf', 'pdf', true],
    ['/run/media/ann/USB/plan.PDF', 'pdf', true],
    ['/home/ann/Job/site.jpeg', 'photo', true],
    ['/etc/passwd', 'pdf', false],
    ['/etc/secret.pdf', 'pdf', false],
    ['/dev/zero.pdf', 'pdf', false],
    ['/proc/self/environ.pdf', 'pdf', false],
    ['/home/ann/../../etc/x.pdf', 'pdf', false],
    ['relative/plan.pdf', 'pdf', false],
    ['/home/ann/plan.pdf', 'photo', false],
    ['/home/ann/a\nb.pdf', 'pdf', false],
  ] as const)('takes %j as a %s: %s', (path, kind, ok) => {
    expect(isAcceptablePath(path, kind)).toBe(ok);
  });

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

  it('marks what is missing, a folder, a system file or a link to one unavailable, reading no file', async () => {
    const links: Record<string, string> = {
      '/h/link.pdf': '/etc/shadow',
      '/h/env.pdf': '/proc/self/environ',
      '/h/alias.pdf': '/h/there.pdf',
      '/h/dir.pdf': '/h/dir.pdf',
      '/h/there.pdf': '/h/there.pdf',
    };
    const ipc = fakeIpc((command, args) => {
      const { path } = args as { path: string };
      if (command === 'resolve_path') {
        return links[path] ? { json: links[path] } : { error: 'Failed to resolve: No such file' };
      }
      if (command !== 'get_file_size') return undefined;
      if (['/h/there.pdf', '/h/dir.pdf', '/h/dir.pdf/', '/etc/shadow'].includes(path))
        return { json: 4096 };
      return { error: 'Failed to stat: No such file or directory' };
    });
    const paths = ['/h/there.pdf', '/h/dir.pdf', '/h/gone.pdf', '/etc/passwd', '/h/link.pdf'];
    const items = [...paths, '/h/env.pdf', '/h/alias.pdf'].map((path) => ({
      id: path,
      kind: 'pdf' as const,
      path,
      label: '',
    }));
    const marked = await markUnavailable(items);
    expect(marked.map((item) => item.unavailable ?? false)).toEqual([
      false,
      true,
      true,
      true,
      true,
      true,
      false,
    ]);
    expect(
      ipc.commands().every((command) => command === 'get_file_size' || command === 'resolve_path'),
    ).toBe(true);
    const looked = ipc.calls.map((call) => (call.args as { path: string }).path);
    expect(looked.some((path) => /^\/(etc|proc)/.test(path))).toBe(false);
  });
});
