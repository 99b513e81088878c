import { PDFDocument } from '@cantoo/pdf-lib';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { drawPicture, greyPixel } from '../testing/pdfFixtures';
import { registerOpenFeatures } from '../app/openSteps';
import { openPdfPath } from '../document/open';
import { rotatePages } from '../document/pages/pageOps';
import { getDocEntry } from '../document/registry';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { openTab, resetStores } from '../testing/openedTab';
import { looksScanned, MADE_SEARCHABLE_TOAST, OCR_UNAVAILABLE_TOAST, runOcr } from './ocr';
import { cancelJob } from '../native';

interface PageSpec {
  chars: number;
  image?: boolean;
}

// Pages holding `chars` characters of text, and a 1 × 1 picture where asked.
async function pagesPdf(pages: PageSpec[]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const image = greyPixel(doc);
  for (const { chars, image: withImage } of pages) {
    const page = doc.addPage([612, 792]);
    if (chars > 0) page.drawText('x'.repeat(chars), { x: 20, y: 700, size: 6 });
    if (withImage) {
      drawPicture(page, image);
    }
  }
  return doc.save();
}

const docs = () => useDocStore.getState().docs;
const app = () => useAppStore.getState();
const bridge = () => globalThis.__KORVENAST_BRIDGE__!;

/** A host with files on disk whose OCR answers `ocr` (bytes of the result, or an error). */
function host(
  files: Record<string, Uint8Array>,
  ocr: () => IpcReply,
  onStage: (jobId: string) => void = () => undefined,
) {
  const cleaned: string[] = [];
  const staged: string[] = [];
  const progressSeen: unknown[] = [];
  const ipc = fakeIpc((command, raw): IpcReply | undefined => {
    const args = raw as Record<string, string>;
    switch (command) {
      case 'read_file_bytes': {
        const bytes = files[args.path!];
        return bytes ? { bytes } : { error: `Failed to read ${args.path}` };
      }
      case 'get_file_size':
        return { json: files[args.path!]?.length ?? 0 };
      case 'job_temp_dir':
        return { json: `/run/jobs/${args.jobId}` };
      case 'write_file_bytes': {
        const call = ipc.calls.at(-1)!;
        const path = decodeURIComponent(call.headers.get('x-path') ?? '');
        staged.push(path);
        onStage(path.split('/')[3]!);
        files[path] = new Uint8Array(raw as ArrayBuffer);
        return undefined;
      }
      case 'ocr_document': {
        bridge().event(`job-progress:${args.jobId}`, { stage: 'ocr', page: 1, total: 2 });
        progressSeen.push(Object.values(docs())[0]?.ocrProgress);
        const reply = ocr();
        if (!('bytes' in reply)) return reply;
        const output = `/run/jobs/${args.jobId}/ocr-output.pdf`;
        files[output] = reply.bytes;
        return { json: output };
      }
      case 'job_cleanup':
        cleaned.push(args.jobId!);
        return undefined;
      default:
        return undefined;
    }
  });
  return { ipc, cleaned, staged, progressSeen };
}

describe('runOcr', () => {
  let textPdf: Uint8Array;
  beforeEach(async () => {
    resetStores();
    textPdf = await pagesPdf([{ chars: 30 }, { chars: 30 }]);
  });

  it('replaces the document with the searchable one, staging input.pdf and cleaning up', async () => {
    const result = await pagesPdf([{ chars: 60 }, { chars: 60 }]);
    const fake = host({ '/jobs/Plan.pdf': textPdf }, () => ({ bytes: result }));
    const tabId = await openTab('/jobs/Plan.pdf');
    const version = docs()[tabId]!.version;

    await runOcr(tabId);

    expect(fake.progressSeen).toEqual([{ page: 1, total: 2 }]);
    expect(fake.staged).toEqual([
      expect.stringMatching(/^\/run\/jobs\/job-[0-9a-f]{32}\/input\.pdf$/),
    ]);
    expect(fake.cleaned).toHaveLength(1);
    expect(getDocEntry(tabId)!.originalBytes.length).toBe(result.length);
    expect(docs()[tabId]).toMatchObject({
      version: version + 1,
      scanned: false,
      ocrJobId: null,
      ocrProgress: null,
    });
    expect(app().tabs.find((t) => t.id === tabId)?.dirty).toBe(true);
    expect(app().toast).toBe(MADE_SEARCHABLE_TOAST);
    expect(fake.ipc.commands()).toContain('plugin:event|unlisten');
  });

  it('opens the result of a tab with page edits as a new tab and leaves the tab as it was', async () => {
    host({ '/jobs/Site Plan.PDF': textPdf }, () => ({ bytes: textPdf.slice() }));
    const tabId = await openTab('/jobs/Site Plan.PDF');
    await rotatePages(tabId, [1], 90);
    const edited = getDocEntry(tabId)!;

    await runOcr(tabId);

    await expect
      .poll(() => app().tabs.map((t) => t.name))
      .toEqual(['Site Plan.PDF', 'Site Plan (searchable).pdf']);
    expect(getDocEntry(tabId)!.originalBytes).toBe(edited.originalBytes);
    expect(getDocEntry(tabId)!.working).toBe(edited.working);
  });

  it.each([
    {
      case: 'a cancel is silent',
      error: 'cancelled',
      auto: false,
      toast: null,
      unavailable: false,
    },
    {
      case: 'a missing tool is told when asked for',
      error: 'tool_unavailable: tesseract (missing /r/t)',
      auto: false,
      toast: OCR_UNAVAILABLE_TOAST,
      unavailable: true,
    },
    {
      case: 'a missing tool is silent when opening started it',
      error: 'tool_unavailable: tesseract (missing /r/t)',
      auto: true,
      toast: null,
      unavailable: true,
    },
    {
      case: 'another failure is told',
      error: 'qpdf exited with 2: damaged',
      auto: false,
      toast: 'OCR failed: qpdf exited with 2: damaged',
      unavailable: false,
    },
  ])('$case', async ({ error, auto, toast, unavailable }) => {
    const fake = host({ '/jobs/Plan.pdf': textPdf }, () => ({ error }));
    const tabId = await openTab('/jobs/Plan.pdf');

    await runOcr(tabId, auto);

    expect(app().toast).toBe(toast);
    expect(docs()[tabId]).toMatchObject({ ocrJobId: null, ocrProgress: null });
    expect(docs()[tabId]!.ocrUnavailable ?? false).toBe(unavailable);
    expect(fake.cleaned).toHaveLength(1);
  });

  it('never starts a job cancelled while its input is staged', async () => {
    const fake = host(
      { '/jobs/Plan.pdf': textPdf },
      () => ({ bytes: textPdf.slice() }),
      (jobId) => void cancelJob(jobId),
    );
    const tabId = await openTab('/jobs/Plan.pdf');

    await runOcr(tabId);

    expect(fake.ipc.commands()).not.toContain('ocr_document');
    expect(app().toast).toBeNull();
    expect(fake.cleaned).toHaveLength(1);
    expect(docs()[tabId]).toMatchObject({ ocrJobId: null, ocrProgress: null });
  });

  it('runs one job per tab and never retries by itself once the tool is missing', async () => {
    let calls = 0;
    host({ '/jobs/Plan.pdf': textPdf }, () => {
      calls++;
      return { error: 'tool_unavailable: tesseract (missing /r/t)' };
    });
    const tabId = await openTab('/jobs/Plan.pdf');

    await Promise.all([runOcr(tabId), runOcr(tabId)]);
    expect(calls).toBe(1);
    await runOcr(tabId, true);
    expect(calls).toBe(1);
    await runOcr(tabId);
    expect(calls).toBe(2);
  });
});

describe('looksScanned', () => {
  beforeEach(resetStores);

  it.each<[string, PageSpec[], boolean]>([
    [
      '150 characters on page 1',
      [
        { chars: 150, image: true },
        { chars: 0, image: true },
      ],
      false,
    ],
    [
      '99 characters over five pages, a picture on page 5',
      [{ chars: 99 }, { chars: 0 }, { chars: 0 }, { chars: 0 }, { chars: 0, image: true }],
      true,
    ],
    [
      '100 characters over five pages',
      [{ chars: 100 }, { chars: 0 }, { chars: 0 }, { chars: 0 }, { chars: 0, image: true }],
      false,
    ],
    [
      '10, 0 and 40 characters, a picture on page 2',
      [{ chars: 10 }, { chars: 0, image: true }, { chars: 40 }],
      true,
    ],
    [
      '70 characters over three pages',
      [{ chars: 30 }, { chars: 0, image: true }, { chars: 40 }],
      false,
    ],
    ['20 characters and a picture on one page', [{ chars: 20, image: true }], false],
    ['19 characters and a picture on one page', [{ chars: 19, image: true }], true],
    ['19 characters and no picture', [{ chars: 19 }], false],
  ])('%s: %s', async (_, pages, scanned) => {
    host({ '/jobs/scan.pdf': await pagesPdf(pages) }, () => ({ error: 'not used' }));
    const tabId = await openTab('/jobs/scan.pdf');
    expect(await looksScanned(tabId, pages.length)).toBe(scanned);
  });
});

describe('the scanned check on opening', () => {
  beforeAll(registerOpenFeatures);
  beforeEach(resetStores);

  const scanPages = (n: number) => Array.from({ length: n }, () => ({ chars: 0, image: true }));

  it.each([
    { pages: 50, form: false, scanned: true, ocr: 1 },
    { pages: 51, form: false, scanned: true, ocr: 0 },
    { pages: 2, form: true, scanned: false, ocr: 0 },
  ])('$pages scanned pages (form: $form)', async ({ pages, form, scanned, ocr }) => {
    let bytes = await pagesPdf(scanPages(pages));
    if (form) {
      const doc = await PDFDocument.load(bytes);
      doc.getForm().createTextField('crew').addToPage(doc.getPage(0), { x: 20, y: 20 });
      bytes = await doc.save();
    }
    let runs = 0;
    host({ '/jobs/scan.pdf': bytes }, () => {
      runs++;
      return { error: 'cancelled' };
    });
    const tabId = await openTab('/jobs/scan.pdf');
    await expect.poll(() => docs()[tabId]?.scanned, { timeout: 5000 }).toBe(scanned);
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(runs).toBe(ocr);
  });

  it('leaves a tab moved from another window alone', async () => {
    let runs = 0;
    host({ '/jobs/scan.pdf': await pagesPdf(scanPages(2)) }, () => {
      runs++;
      return { error: 'cancelled' };
    });
    await openPdfPath('/jobs/scan.pdf', { autoOcr: false });
    await new Promise((resolve) => setTimeout(resolve, 600));
    const [tab] = app().tabs;
    expect(docs()[tab!.id]?.scanned).toBe(false);
    expect(runs).toBe(0);
  });
});
