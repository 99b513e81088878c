import { describe, expect, it, vi } from 'vitest';
import { makePdf } from '../testing/pdfFixtures';
import { loadPdf } from './pdf';
import {
  getDocEntry,
  getPageText,
  getPdf,
  registerDoc,
  replaceDocPdf,
  unregisterDoc,
} from './registry';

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
});
