import { PDFDocument, PDFString } from '@cantoo/pdf-lib';
import { beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { registerOpenFeatures } from '../app/openSteps';
import { JPEG_3X5 } from '../images/fixtures';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { drawPicture, greyPixel, makePdf } from '../testing/pdfFixtures';
import * as open from './open';
import { rotatePages } from './pages/pageOps';
import { loadPdf } from './pdf';
import * as registry from './registry';

// The page as the tests see it. Each test starts with empty stores and an
// empty registry (pdf.js itself is loaded once: it is large).
const unsubscribes: (() => void)[] = [];

function loadPage() {
  unsubscribes.splice(0).forEach((unsubscribe) => unsubscribe());
  for (const tab of useAppStore.getState().tabs) registry.unregisterDoc(tab.id);
  useAppStore.setState(useAppStore.getInitialState(), true);
  useDocStore.setState(useDocStore.getInitialState(), true);
  return { ...open, ...registry, app: useAppStore, docs: useDocStore };
}

const PASSWORD = 'hunter2';

/** A host with files on disk, job folders and a decrypting tool. */
function host(
  files: Record<string, Uint8Array>,
  decrypted: Record<string, Uint8Array> = {},
  dialogChoice: string[] | null = null,
) {
  const cleanedUp: string[] = [];
  const ipc = fakeIpc((command, raw): IpcReply | undefined => {
    const args = raw as Record<string, string>;
    switch (command) {
      case 'plugin:dialog|open':
        return { json: dialogChoice };
      case 'read_file_bytes': {
        const bytes = files[args.path!];
        return bytes
          ? { bytes }
          : { error: `Failed to read ${args.path}: No such file or directory (os error 2)` };
      }
      case 'get_file_size':
        return args.path!.includes('unsized')
          ? { error: 'Failed to stat' }
          : { json: files[args.path!]?.length ?? 0 };
      case 'job_temp_dir':
        return { json: `/run/jobs/${args.jobId}` };
      case 'job_cleanup':
        cleanedUp.push(args.jobId!);
        return undefined;
      case 'pdf_decrypt': {
        if (args.password !== PASSWORD) return { error: 'Wrong password' };
        files[args.outputPath!] = decrypted[args.inputPath!]!;
        return undefined;
      }
      default:
        return undefined;
    }
  });
  return { ipc, cleanedUp };
}

let consoleError: MockInstance<typeof console.error>;
beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

type Page = ReturnType<typeof loadPage>;

/** Answers the password prompts in turn as they appear. */
function answerPrompts(page: Page, answers: (string | null)[]): string[] {
  const asked: string[] = [];
  const unsubscribe = page.app.subscribe((state, previous) => {
    if (
      state.passwordPrompt &&
      state.passwordPrompt !== previous.passwordPrompt &&
      answers.length > 0
    ) {
      asked.push(state.passwordPrompt.fileName);
      const answer = answers.shift()!;
      queueMicrotask(() => page.app.getState().resolvePasswordPrompt(answer));
    }
  });
  unsubscribes.push(unsubscribe);
  return asked;
}

function toasts(page: Page): string[] {
  const seen: string[] = [];
  const show = page.app.getState().showToast;
  page.app.setState({ showToast: (text) => (seen.push(text), show(text)) });
  return seen;
}

describe('openPdfPath', () => {
  it('opens a file into a tab, keeps a copy of its bytes and adds it to the recent files', async () => {
    const bytes = await makePdf({
      pages: [
        [612, 792],
        [1224, 792],
      ],
      rotateFirst: 90,
    });
    const { ipc } = host({ '/jobs/Plans.pdf': bytes });
    const page = loadPage();
    await page.openPdfPath('/jobs/Plans.pdf');

    const [tab] = page.app.getState().tabs;
    expect(tab).toMatchObject({ path: '/jobs/Plans.pdf', name: 'Plans.pdf', loading: false });
    expect(tab!.dirty).toBeUndefined();
    expect(tab!.id).toMatch(/^tab-[0-9a-f-]{36}$/);
    expect(page.app.getState().activeTabId).toBe(tab!.id);
    expect(page.getDocEntry(tab!.id)!.originalBytes).toEqual(bytes);
    expect(page.docs.getState().docs[tab!.id]).toMatchObject({
      pageCount: 2,
      fileSize: bytes.length,
      version: 0,
    });
    expect(page.app.getState().recents).toEqual([
      { path: '/jobs/Plans.pdf', name: 'Plans.pdf', openedAt: expect.any(Number) as number },
    ]);
    // Page 1 is shown turned; the real size of page 2 follows.
    await vi.waitFor(() =>
      expect(page.docs.getState().docs[tab!.id]!.pageSizes).toEqual([
        { width: 792, height: 612 },
        { width: 1224, height: 792 },
      ]),
    );
    expect(ipc.calls.find((c) => c.command === 'save_app_data')?.args).toMatchObject({
      key: 'recents',
    });
  });

  it('activates the tab that has the exact path, and opens a path that differs in case', async () => {
    const bytes = await makePdf();
    const { ipc } = host({ '/jobs/A.pdf': bytes, '/jobs/a.pdf': bytes.slice() });
    const page = loadPage();
    await page.openPdfPath('/jobs/A.pdf');
    await page.openPdfPath('/jobs/a.pdf');
    const [upper, lower] = page.app.getState().tabs;
    const reads = () => ipc.commands().filter((c) => c === 'read_file_bytes').length;
    expect(reads()).toBe(2);

    await page.openPdfPath('/jobs/A.pdf');
    expect(reads()).toBe(2);
    expect(page.app.getState().tabs).toHaveLength(2);
    expect(page.app.getState().activeTabId).toBe(upper!.id);
    expect(lower!.path).toBe('/jobs/a.pdf');
  });

  it.each<[string, Record<string, Uint8Array>, RegExp]>([
    [
      'a corrupt file',
      { '/jobs/bad.pdf': new TextEncoder().encode('not a pdf at all') },
      /^Could not open bad\.pdf: .+/,
    ],
    [
      'a file that cannot be read',
      {},
      /^Could not open bad\.pdf: Failed to read \/jobs\/bad\.pdf: No such file/,
    ],
  ])('shows one toast for %s and leaves no tab behind', async (_, files, toast) => {
    host(files);
    const page = loadPage();
    const seen = toasts(page);
    await page.openPdfPath('/jobs/bad.pdf');
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatch(toast);
    expect(page.app.getState().tabs).toEqual([]);
    expect(page.docs.getState().docs).toEqual({});
    expect(page.app.getState().recents).toEqual([]);
    expect(consoleError.mock.calls[0]![0]).toBe('Failed to open /jobs/bad.pdf');
  });

  it('counts a size that cannot be read as 0', async () => {
    host({ '/jobs/unsized.pdf': await makePdf() });
    const page = loadPage();
    await page.openPdfPath('/jobs/unsized.pdf');
    const tab = page.app.getState().tabs[0]!;
    expect(page.docs.getState().docs[tab.id]!.fileSize).toBe(0);
  });
});

describe('password-protected files', () => {
  async function protectedFiles(...names: string[]) {
    const files: Record<string, Uint8Array> = {};
    const decrypted: Record<string, Uint8Array> = {};
    for (const name of names) {
      files[`/jobs/${name}`] = await makePdf({ userPassword: PASSWORD, text: name });
      decrypted[`/jobs/${name}`] = await makePdf({ text: name });
    }
    return host(files, decrypted);
  }

  it('closes the tab without a message when the prompt is cancelled', async () => {
    await protectedFiles('locked.pdf');
    const page = loadPage();
    const seen = toasts(page);
    const asked = answerPrompts(page, [null]);
    await page.openPdfPath('/jobs/locked.pdf');
    expect(asked).toEqual(['locked.pdf']);
    expect(page.app.getState().tabs).toEqual([]);
    expect(seen).toEqual([]);
  });

  it('asks again after a wrong password and opens the decrypted copy under the file’s path', async () => {
    const { ipc, cleanedUp } = await protectedFiles('locked.pdf');
    const page = loadPage();
    const seen = toasts(page);
    answerPrompts(page, ['guess', 'guess2', PASSWORD]);
    await page.openPdfPath('/jobs/locked.pdf');

    expect(seen).toEqual([
      'Wrong password — try again.',
      'Wrong password — try again.',
      'Opened without its password — saving keeps it unprotected. Use Protect… to re-apply one.',
    ]);
    const tab = page.app.getState().tabs[0]!;
    expect(tab).toMatchObject({ path: '/jobs/locked.pdf', loading: false });
    await expect(page.getPageText(tab.id, 1)).resolves.toBe('locked.pdf 1');
    const decrypts = ipc.calls.filter((c) => c.command === 'pdf_decrypt').map((c) => c.args);
    expect(decrypts[0]).toMatchObject({ inputPath: '/jobs/locked.pdf', password: 'guess' });
    expect((decrypts[0] as { outputPath: string }).outputPath).toMatch(
      /^\/run\/jobs\/job-[0-9a-f]{32}\/decrypted\.pdf$/,
    );
    // Every attempt's folder is removed.
    expect(cleanedUp).toHaveLength(3);
  });

  it('gives up after the third wrong password', async () => {
    const { cleanedUp } = await protectedFiles('locked.pdf');
    const page = loadPage();
    const seen = toasts(page);
    answerPrompts(page, ['a', 'b', 'c', 'never asked']);
    await page.openPdfPath('/jobs/locked.pdf');
    expect(seen.at(-1)).toBe('Could not open locked.pdf: Wrong password');
    expect(page.app.getState().tabs).toEqual([]);
    expect(cleanedUp).toHaveLength(3);
  });

  it('asks for several files opened together one after another', async () => {
    await protectedFiles('one.pdf', 'two.pdf', 'three.pdf');
    const page = loadPage();
    const asked = answerPrompts(page, [PASSWORD, PASSWORD, null]);
    await Promise.all(
      ['one.pdf', 'two.pdf', 'three.pdf'].map((name) => page.openPdfPath(`/jobs/${name}`)),
    );
    expect(asked).toHaveLength(3);
    expect(new Set(asked)).toEqual(new Set(['one.pdf', 'two.pdf', 'three.pdf']));
    expect(page.app.getState().tabs).toHaveLength(2);
    expect(page.app.getState().passwordPrompt).toBeNull();
  });
});

describe('documents made in the page', () => {
  it('opens bytes as an unsaved tab without a path', async () => {
    host({});
    const page = loadPage();
    await page.openPdfBytes(await makePdf({ text: 'Merged' }), 'Merged.pdf');
    const tab = page.app.getState().tabs[0]!;
    expect(tab).toMatchObject({ path: '', name: 'Merged.pdf', loading: false, dirty: true });
    await expect(page.getPageText(tab.id, 1)).resolves.toBe('Merged 1');
  });

  it('opens a blank US Letter page', async () => {
    host({});
    const page = loadPage();
    await page.newBlankPdf();
    const tab = page.app.getState().tabs[0]!;
    expect(tab).toMatchObject({ path: '', name: 'Untitled.pdf', dirty: true });
    expect(page.docs.getState().docs[tab.id]).toMatchObject({
      pageCount: 1,
      pageSizes: [{ width: 612, height: 792 }],
    });
  });

  it('closes the tab of bytes that do not parse', async () => {
    host({});
    const page = loadPage();
    const seen = toasts(page);
    await page.openPdfBytes(new Uint8Array([1, 2, 3]), 'Broken.pdf');
    expect(page.app.getState().tabs).toEqual([]);
    expect(seen[0]).toMatch(/^Could not open result: /);
    expect(consoleError.mock.calls[0]![0]).toBe('Failed to open generated PDF');
  });

  it('replaces a tab’s document in place, or keeps the old one when the new one fails', async () => {
    host({});
    const page = loadPage();
    const tabId = (await page.openOrReplacePdfBytes(
      await makePdf({ text: 'Old' }),
      'Package.pdf',
    ))!;
    const old = page.getPdf(tabId);

    await expect(
      page.openOrReplacePdfBytes(await makePdf({ text: 'New' }), 'Package v2.pdf', tabId),
    ).resolves.toBe(tabId);
    expect(page.app.getState().tabs).toHaveLength(1);
    expect(page.getPdf(tabId)).not.toBe(old);
    await expect(page.getPageText(tabId, 1)).resolves.toBe('New 1');

    const current = page.getPdf(tabId);
    const seen = toasts(page);
    await expect(
      page.openOrReplacePdfBytes(new Uint8Array([9]), 'Package v3.pdf', tabId),
    ).resolves.toBeNull();
    expect(page.getPdf(tabId)).toBe(current);
    expect(page.app.getState().tabs[0]).toMatchObject({
      name: 'Package v3.pdf',
      loading: false,
      dirty: true,
    });
    expect(seen[0]).toMatch(/^Could not update result: /);
  });

  it('opens in a new tab when the tab to replace is not open', async () => {
    host({});
    const page = loadPage();
    const tabId = await page.openOrReplacePdfBytes(await makePdf(), 'Report.pdf', 'tab-gone');
    expect(tabId).not.toBe('tab-gone');
    expect(page.app.getState().tabs.map((t) => t.id)).toEqual([tabId]);
  });
});

describe('while a document opens', () => {
  /** The page widths of each write of the opened tab's page sizes after the first. */
  const sizeWrites = (page: ReturnType<typeof loadPage>) => {
    const writes: number[][] = [];
    unsubscribes.push(
      page.docs.subscribe((state, previous) => {
        const [id] = Object.keys(state.docs);
        const sizes = state.docs[id!]?.pageSizes;
        if (sizes && sizes !== previous.docs[id!]?.pageSizes && previous.docs[id!]) {
          writes.push(sizes.map((s) => s.width));
        }
      }),
    );
    return writes;
  };

  it('writes the page sizes after every 50 pages and after the last', async () => {
    const pages = Array.from({ length: 120 }, (_, i): [number, number] => [600 + i, 800]);
    host({ '/jobs/set.pdf': await makePdf({ pages }) });
    const page = loadPage();
    const writes = sizeWrites(page);
    await page.openPdfPath('/jobs/set.pdf');
    await vi.waitFor(() => expect(writes).toHaveLength(3));
    expect(writes[0]!.slice(48, 52)).toEqual([648, 649, 600, 600]);
    expect(writes[1]!.slice(99, 101)).toEqual([699, 600]);
    expect(writes[2]).toEqual(pages.map(([w]) => w));
  });

  it('writes no page sizes while they match the sizes shown', async () => {
    const pages = Array.from({ length: 120 }, (_, i): [number, number] => [
      i === 119 ? 900 : 612,
      792,
    ]);
    host({ '/jobs/set.pdf': await makePdf({ pages }) });
    const page = loadPage();
    const writes = sizeWrites(page);
    await page.openPdfPath('/jobs/set.pdf');
    await vi.waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toEqual(pages.map(([w]) => w));
  });

  it('stops reading page sizes once the tab is closed', async () => {
    const pages = Array.from({ length: 120 }, (): [number, number] => [300, 300]);
    host({ '/jobs/set.pdf': await makePdf({ pages }) });
    const page = loadPage();
    await page.openPdfPath('/jobs/set.pdf');
    const tabId = page.app.getState().tabs[0]!.id;
    page.unregisterDoc(tabId);
    page.docs.getState().removeDoc(tabId);
    page.app.getState().closeTab(tabId);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(page.docs.getState().docs).toEqual({});
    expect(consoleError).not.toHaveBeenCalled();
  });

  it('marks a job package', async () => {
    const { readManifestKeyword } = await import('../packages/manifest');
    const json = JSON.stringify({ version: 1, meta: {}, pdfs: [], photos: [], options: {} });
    const keywords = `site KorvenastJobPackage:${btoa(json)}`;
    expect(readManifestKeyword(keywords).kind).toBe('manifest');
    host({
      '/jobs/pkg.pdf': await makePdf({ keywords }),
      '/jobs/plain.pdf': await makePdf({ keywords: 'site' }),
    });
    const page = loadPage();
    await page.openPdfPath('/jobs/pkg.pdf');
    await page.openPdfPath('/jobs/plain.pdf');
    await vi.waitFor(() => expect(page.app.getState().tabs[0]!.jobPackageManifest).toBe(true));
    expect(page.app.getState().tabs[1]!.jobPackageManifest).toBeUndefined();
  });

  it('drops the document of a tab closed before it was shown', async () => {
    host({ '/jobs/a.pdf': await makePdf() });
    const page = loadPage();
    const opening = page.openPdfPath('/jobs/a.pdf');
    page.app.getState().closeTab(page.app.getState().tabs[0]!.id);
    await opening;
    expect(page.app.getState().tabs).toEqual([]);
    expect(page.docs.getState().docs).toEqual({});
    expect(page.app.getState().recents).toEqual([]);
  });
});

describe('a re-parse while the background readers run', () => {
  beforeAll(registerOpenFeatures);

  // 120 scanned-looking sheets of growing widths, labelled "Cover", "S-101",
  // "S-102"…, in a job package: every background reader has something to find.
  const PAGE_COUNT = 120;
  const sizes = Array.from({ length: PAGE_COUNT }, (_, i) => ({ width: 600 + i, height: 800 }));
  const labels = ['Cover', ...sizes.slice(1).map((_, i) => `S-${101 + i}`)];
  async function sheetSet(): Promise<Uint8Array> {
    const doc = await PDFDocument.create();
    const picture = greyPixel(doc);
    for (const { width, height } of sizes) {
      const sheet = doc.addPage([width, height]);
      drawPicture(sheet, picture);
    }
    doc.catalog.set(
      doc.context.obj('PageLabels'),
      doc.context.obj({
        Nums: [0, { P: PDFString.of('Cover') }, 1, { S: 'D', P: PDFString.of('S-'), St: 101 }],
      }),
    );
    const manifest = { version: 1, meta: {}, pdfs: [], photos: [], options: {} };
    doc.setKeywords([`KorvenastJobPackage:${btoa(JSON.stringify(manifest))}`]);
    return doc.save();
  }

  /** Opens the set and gives the parse the tab will get in place of the first one. */
  async function openSet() {
    const bytes = await sheetSet();
    const reparse = await loadPdf(bytes.slice());
    host({ '/jobs/set.pdf': bytes });
    const page = loadPage();
    await page.openPdfPath('/jobs/set.pdf');
    const tabId = page.app.getState().tabs[0]!.id;
    return { page, tabId, first: page.getPdf(tabId)!, reparse };
  }

  /** Runs `then` as the first parse is asked for the page, and answers once it has ended. */
  function whenAsked(pdf: registry.DocEntry['pdf'], pageNumber: number, then: () => unknown) {
    const getPage = pdf.getPage.bind(pdf);
    return vi.spyOn(pdf, 'getPage').mockImplementation(async (n) => {
      if (n === pageNumber) await then();
      return getPage(n);
    });
  }

  it.each([
    ['before they start', 0],
    ['in the middle of the size loop', 60],
    ['at the last page size', PAGE_COUNT],
  ])('%s: each finishes on the new parse', async (_, swapAt) => {
    const { page, tabId, first, reparse } = await openSet();
    const reparseAsked = vi.spyOn(reparse, 'getPage');
    // As the restore of saved markups does: the same pages without their native copies.
    const swap = () => page.replaceDocPdf(tabId, reparse, { samePages: true });
    if (swapAt === 0) swap();
    else whenAsked(first, swapAt, swap);

    await vi.waitFor(
      () => {
        expect(page.docs.getState().docs[tabId]).toMatchObject({
          pageSizes: sizes,
          pageLabels: labels,
          scanned: true,
        });
        expect(page.app.getState().tabs[0]!.jobPackageManifest).toBe(true);
      },
      { timeout: 10000 },
    );
    // The sizes read before the swap are not read again (the scan check reads the first five pages).
    const reread = reparseAsked.mock.calls.map(([n]) => n).filter((n) => n > 5 && n < swapAt);
    expect(reread).toEqual([]);
  });

  it('leaves the page sizes to a page edit that lays the pages out while they are read', async () => {
    const { page, tabId, first } = await openSet();
    let edited = false;
    whenAsked(first, 60, async () => {
      await rotatePages(tabId, [1], 90);
      edited = true;
    });
    await vi.waitFor(() => expect(edited).toBe(true), { timeout: 10000 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const turned = [{ width: 800, height: 600 }, ...sizes.slice(1)];
    expect(page.docs.getState().docs[tabId]!.pageSizes).toEqual(turned);
  });
});

describe('openFileDialog', () => {
  beforeAll(registerOpenFeatures);

  it('opens the chosen PDFs one after another in the order given, then the pictures as one PDF', async () => {
    const files = {
      '/jobs/one.pdf': await makePdf(),
      '/jobs/TWO.PDF': await makePdf(),
      '/jobs/photo.jpg': JPEG_3X5,
    };
    const chosen = ['/jobs/one.pdf', '/jobs/photo.jpg', '/jobs/TWO.PDF', '/jobs/notes.txt'];
    const { ipc } = host(files, {}, chosen);
    const page = loadPage();
    await page.openFileDialog();
    expect(page.app.getState().tabs.map((t) => t.name)).toEqual([
      'one.pdf',
      'TWO.PDF',
      'photo.pdf',
    ]);
    const reads = ipc.calls.filter((c) => c.command === 'read_file_bytes').map((c) => c.args);
    expect(reads).toEqual([
      { path: '/jobs/one.pdf' },
      { path: '/jobs/TWO.PDF' },
      { path: '/jobs/photo.jpg' },
    ]);
  });

  it('asks with multiple selection and the three filters', async () => {
    const ipc = fakeIpc(() => ({ json: null }));
    const page = loadPage();
    await page.openFileDialog();
    expect(ipc.calls[0]!.args).toEqual({
      title: 'Open PDF',
      multiple: true,
      filters: [
        { name: 'PDF & images', extensions: ['pdf', 'png', 'jpg', 'jpeg'] },
        { name: 'PDF documents', extensions: ['pdf'] },
        { name: 'Images', extensions: ['png', 'jpg', 'jpeg'] },
      ],
    });
    expect(page.app.getState().tabs).toEqual([]);
  });
});
