import { describe, expect, it, vi } from 'vitest';
import { makePdf } from '../testing/pdfFixtures';
import { loadPdf } from './pdf';
import {
  docReader,
  getDocEntry,
  getPageText,
  getPdf,
  pagesReader,
  registerDoc,
  replaceDocPdf,
  unregisterDoc,
} from './registry';
import { versionCache } from './versionCache';

async function parsed(text: string, pages = 2) {
  const bytes = await makePdf({ text, pages: Array.from({ length: pages }, () => [200, 200]) });
  const copy = bytes.slice();
  return { pdf: await loadPdf(bytes), bytes, copy };
}

describe('the document registry', () => {
  it('hands the bytes to the renderer, so the entry keeps its own copy', async () => {
    const { pdf, bytes, copy } = await parsed('Sheet');
    expect(bytes.byteLength).toBe(0);
    registerDoc('t1', pdf, copy);
    expect(getDocEntry('t1')).toMatchObject({ pdf, originalBytes: copy, working: null });
    expect(getDocEntry('t1')!.pageTexts).toEqual([null, null]);
    unregisterDoc('t1');
  });

  it('reads a page text once per parse and again after the document is replaced', async () => {
    const first = await parsed('Plan');
    registerDoc('t2', first.pdf, first.copy);
    const getPage = vi.spyOn(first.pdf, 'getPage');
    await expect(getPageText('t2', 2)).resolves.toBe('Plan 2');
    await expect(getPageText('t2', 2)).resolves.toBe('Plan 2');
    expect(getPage).toHaveBeenCalledOnce();

    const second = await parsed('Revised', 3);
    replaceDocPdf('t2', second.pdf);
    expect(getDocEntry('t2')).toMatchObject({ pdf: second.pdf, originalBytes: first.copy });
    expect(getDocEntry('t2')!.pageTexts).toEqual([null, null, null]);
    await expect(getPageText('t2', 2)).resolves.toBe('Revised 2');
    unregisterDoc('t2');
    expect(getPdf('t2')).toBeNull();
  });

  it('answers a tab without an entry quietly', async () => {
    await expect(getPageText('none', 1)).resolves.toBe('');
    expect(() => unregisterDoc('none')).not.toThrow();
    expect(getDocEntry('none')).toBeNull();
  });

  it('answers a read that the document was replaced under from its successor', async () => {
    const first = await parsed('Old');
    const second = await parsed('New');
    registerDoc('t3', first.pdf, first.copy);
    const reading = getPageText('t3', 1);
    replaceDocPdf('t3', second.pdf);
    await expect(reading).resolves.toBe('New 1');
    expect(getDocEntry('t3')!.pageTexts).toEqual(['New 1', null]);

    const closing = getPageText('t3', 2);
    unregisterDoc('t3');
    await expect(closing).resolves.toBe('');
  });

  it('destroys the document and drops what was read of it when the tab closes or another document takes its place', async () => {
    const pageCount = versionCache((tabId: string) => Promise.resolve(getPdf(tabId)?.numPages));
    const first = await parsed('Old', 2);
    registerDoc('t6', first.pdf, first.copy);
    await expect(pageCount('t6', 0)).resolves.toBe(2);
    unregisterDoc('t6');
    expect(first.pdf.loadingTask.destroyed).toBe(true);

    // The new document's versions count from 0 again: nothing of the old one may answer for it.
    const second = await parsed('New', 3);
    registerDoc('t6', second.pdf, second.copy);
    await expect(pageCount('t6', 0)).resolves.toBe(3);
    unregisterDoc('t6');
  });

  describe('background reads across a re-parse', () => {
    // Each case reads the page count: 2 on the old parse, 3 on the new one.
    /** A read of the page count that answers when `answer` is called. */
    function heldRead() {
      let answer!: () => void;
      const answered = new Promise<void>((resolve) => (answer = resolve));
      const parses: unknown[] = [];
      const read = async (pdf: Awaited<ReturnType<typeof loadPdf>>) => {
        parses.push(pdf);
        await answered;
        return pdf.numPages;
      };
      return { read, answer, parses };
    }

    it.each([
      // The read had ended on the old parse: a copy of the same pages keeps it.
      ['of the same pages, after the read ended', { samePages: true }, 'after', 2, 1],
      // Still running on the old parse: it is made again on the new one.
      ['of the same pages, while the read runs', { samePages: true }, 'during', 3, 2],
      ['after a page edit, whatever the timing', {}, 'after', 3, 2],
    ] as const)('a re-parse %s', async (_, replace, when, pageCount, reads) => {
      const first = await parsed('Old', 2);
      const second = await parsed('New', 3);
      registerDoc('t4', first.pdf, first.copy);
      const { read, answer, parses } = heldRead();
      const reading = docReader('t4')(read);
      if (when === 'after') answer();
      await Promise.resolve();
      replaceDocPdf('t4', second.pdf, replace);
      answer();
      await expect(reading).resolves.toEqual({ value: pageCount });
      expect(parses).toHaveLength(reads);
      unregisterDoc('t4');
    });

    it('ends a read of the pages after a page edit, and every read once the tab closes', async () => {
      const first = await parsed('Old', 2);
      const second = await parsed('New', 3);
      registerDoc('t5', first.pdf, first.copy);
      const readPages = pagesReader('t5');
      const { read, answer } = heldRead();
      const ofPages = readPages(read);
      replaceDocPdf('t5', second.pdf);
      answer();
      await expect(ofPages).resolves.toBeNull();
      await expect(readPages(read)).resolves.toBeNull();

      const ofDocument = docReader('t5')(() => new Promise(() => undefined));
      unregisterDoc('t5');
      await expect(ofDocument).resolves.toBeNull();
    });
  });
});
