import { describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { launchPdfPaths, secondLaunchArgs } from './launchArgs';

describe('launchPdfPaths', () => {
  it('keeps the PDFs in order, letter case ignored, and skips flags and the program', () => {
    expect(
      launchPdfPaths([
        '/usr/bin/korvenast',
        '--korvenast-print',
        'b.PDF',
        '-x.pdf',
        'a.pdf',
        'c.txt',
      ]),
    ).toEqual(['b.PDF', 'a.pdf']);
  });
});

describe('secondLaunchArgs', () => {
  it('resolves relative paths against the launch folder it carries', () => {
    expect(
      secondLaunchArgs({
        args: [
          '/usr/bin/korvenast',
          'plans/A-101.pdf',
          './B.pdf',
          '/abs/C.pdf',
          '--korvenast-merge',
        ],
        cwd: '/home/site/',
      }),
    ).toEqual([
      '/usr/bin/korvenast',
      '/home/site/plans/A-101.pdf',
      '/home/site/B.pdf',
      '/abs/C.pdf',
      '--korvenast-merge',
    ]);
  });

  it('keeps paths as given without a folder and drops what is not text', () => {
    expect(secondLaunchArgs({ args: ['x.pdf', 5] })).toEqual(['x.pdf']);
    expect(secondLaunchArgs({})).toEqual([]);
  });
});

describe('handleLaunchArgs', () => {
  async function load() {
    vi.resetModules();
    fakeIpc();
    const opened: string[] = [];
    vi.doMock('../document/open', () => ({
      openPdfPath: async (path: string) => {
        opened.push(`start ${path}`);
        await new Promise((resolve) => setTimeout(resolve, 5));
        opened.push(`end ${path}`);
      },
    }));
    const [{ handleLaunchArgs }, { useAppStore }] = await Promise.all([
      import('./launchArgs'),
      import('../stores/appStore'),
    ]);
    return { handleLaunchArgs, app: useAppStore, opened };
  }

  it('opens the files one after another', async () => {
    const { handleLaunchArgs, opened } = await load();
    await handleLaunchArgs(['/bin/korvenast', 'a.pdf', 'b.pdf']);
    expect(opened).toEqual(['start a.pdf', 'end a.pdf', 'start b.pdf', 'end b.pdf']);
  });

  it('with the merge flag lists the files for merging and opens no tab', async () => {
    const { handleLaunchArgs, app, opened } = await load();
    await handleLaunchArgs(['--korvenast-merge']);
    expect(app.getState().mergeOpen).toBe(false);
    await handleLaunchArgs(['--korvenast-merge', 'a.pdf', 'b.pdf']);
    expect(app.getState()).toMatchObject({ mergeOpen: true, mergeFiles: ['a.pdf', 'b.pdf'] });
    expect(opened).toEqual([]);
  });
});

describe('handleLaunchArgs with the print flag', () => {
  it('prints each file once it shows, before opening the next; a file that fails is not printed', async () => {
    vi.resetModules();
    fakeIpc();
    const steps: string[] = [];
    const { useAppStore } = await import('../stores/appStore');
    vi.doMock('../document/open', () => ({
      openPdfPath: (path: string) => {
        steps.push(`open ${path}`);
        if (path !== 'bad.pdf') {
          useAppStore.getState().addTab({ id: `tab ${path}`, path, name: path, loading: false });
        }
        return Promise.resolve();
      },
    }));
    vi.doMock('../print/printDoc', () => ({
      printDoc: (tabId: string) => {
        steps.push(`print ${tabId}`);
        return Promise.resolve();
      },
    }));
    const { handleLaunchArgs } = await import('./launchArgs');
    await handleLaunchArgs(['--korvenast-print', 'a.pdf', 'bad.pdf', 'b.pdf']);
    expect(steps).toEqual([
      'open a.pdf',
      'print tab a.pdf',
      'open bad.pdf',
      'open b.pdf',
      'print tab b.pdf',
    ]);
  });
});
