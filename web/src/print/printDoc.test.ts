import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../stores/appStore';
import { useAnnotStore } from '../stores/annotStore';
import { everyMarkup } from '../testing/markupFixtures';
import { fakeDisk, openTab, resetStores, type FakeDisk } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { printDoc, printTitle } from './printDoc';

describe('printTitle', () => {
  it.each([
    ['A-101 Plans.PDF', 'A-101 Plans'],
    ['notes.pdf.pdf', 'notes.pdf'],
    ['Scan', 'Scan'],
    ['', 'document'],
  ])('%s → %s', (name, title) => {
    expect(printTitle(name)).toBe(title);
  });
});

describe('printDoc', () => {
  let disk: FakeDisk;
  let original: Uint8Array;

  beforeEach(async () => {
    resetStores();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    original = await makePdf();
    disk = fakeDisk({ '/j/Plan.pdf': original.slice() });
    answer('job_temp_dir', 200, '/run/jobs/job-1');
  });

  // Answers one command in place of the fake disk.
  function answer(command: string, status: number, value: unknown) {
    const route = disk.ipc.fetch.getMockImplementation()!;
    disk.ipc.fetch.mockImplementation(async (url: string, init: RequestInit) => {
      if (!decodeURIComponent(url).endsWith(command)) return route(url, init);
      disk.ipc.calls.push({
        command,
        args: JSON.parse(init.body as string),
        headers: new Headers(),
      });
      return new Response(JSON.stringify(value), { status });
    });
  }

  const staged = () => disk.ipc.calls.find((call) => call.command === 'write_file_bytes');
  const printed = () => disk.ipc.calls.find((call) => call.command === 'plugin:print|print_pdf');

  it('prints the bytes unchanged without markups, from the job folder, and cleans up', async () => {
    const tabId = await openTab('/j/Plan.pdf');
    await printDoc(tabId);
    expect(new Uint8Array(staged()!.args as ArrayBuffer)).toEqual(original);
    expect(printed()!.args).toEqual({ path: '/run/jobs/job-1/print.pdf', title: 'Plan' });
    expect(disk.ipc.commands().at(-1)).toBe('job_cleanup');
  });

  it('prints a drawn copy with markups and leaves the tab as it was', async () => {
    const tabId = await openTab('/j/Plan.pdf');
    useAnnotStore.getState().bulkReplace(tabId, everyMarkup());
    const before = useAppStore.getState().tabs[0];
    await printDoc(tabId);
    expect((staged()!.args as ArrayBuffer).byteLength).not.toBe(original.length);
    expect(useAppStore.getState().tabs[0]).toEqual(before);
  });

  it('shows the failure and still cleans up', async () => {
    const tabId = await openTab('/j/Plan.pdf');
    answer('plugin:print|print_pdf', 500, 'print: no printer');
    await printDoc(tabId);
    expect(useAppStore.getState().toast).toBe('Could not print: print: no printer');
    expect(disk.ipc.commands().at(-1)).toBe('job_cleanup');
  });
});
