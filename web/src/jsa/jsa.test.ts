import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { EMPTY_KIT } from '../kit/kitContents';
import { fakeIpc } from '../native/fakeIpc';
import { pdftotext, runOnPdf, TOOLS_PRESENT } from '../testing/pdfTools';
import { buildJsaPdf } from './jsaDocument';
import { setWindowsFontLoader } from '../fonts/windowsFontLoader';
import { readInstalledFont } from '../testing/installedFonts';
import {
  defaultJsaForm,
  hazardRowsFor,
  jsaFileName,
  localDateText,
  splitControls,
} from './jsaForm';

describe('the JSA', () => {
  it.each([
    ['Verify energy; stop work. Call the lead.', ['Verify energy', 'stop work', 'Call the lead']],
    ['', [' ']],
    ['...', ['..']],
  ])('splits the controls %j', (controls, items) => {
    expect(splitControls(controls)).toEqual(items);
  });

  it.each([
    ['12/34', '', '12 34 - JSA.pdf'],
    ['', '', 'JSA - JSA.pdf'],
    ['', 'Tower: 9', 'Tower 9 - JSA.pdf'],
  ])('names the file for job %j and project %j', (jobNumber, projectName, name) => {
    expect(jsaFileName({ jobNumber, projectName })).toBe(name);
  });

  it('dates a new form with the day where the user is, not the day in UTC', () => {
    vi.stubEnv('TZ', 'Pacific/Auckland');
    // 11:30 UTC on 31 December is already 1 January in Auckland.
    const now = new Date(Date.UTC(2025, 11, 31, 11, 30));
    expect(localDateText(now)).toBe('2026-01-01');
    expect(defaultJsaForm(EMPTY_KIT, now).date).toBe('2026-01-01');
    vi.unstubAllEnvs();
  });

  it('gives seven hazards two hazard-plan pages, the PPE and crew last', async () => {
    fakeIpc((command) => (command === 'load_app_data' ? { json: 'null' } : undefined));
    const form = defaultJsaForm({ ...EMPTY_KIT, companyName: 'Acme Towers' });
    form.hazards = [
      ...hazardRowsFor('telecom'),
      ...hazardRowsFor('crane'),
      ...hazardRowsFor('general'),
      ...hazardRowsFor('ladder'),
    ];
    form.signers = ['Ann Lee', ' ', 'Bo Chen'];
    const bytes = await buildJsaPdf(form, EMPTY_KIT);
    expect((await PDFDocument.load(bytes)).getPageCount()).toBe(4);
    if (TOOLS_PRESENT) {
      const text = pdftotext(bytes);
      for (const words of [
        'JSA 4',
        'Crane/lift operations',
        'Hard hat',
        'Ann Lee',
        'Bo Chen',
        'Crew member 3',
        'AC',
      ]) {
        expect(text).toContain(words);
      }
    }
  });

  it('writes the form’s text in any script', async () => {
    fakeIpc((command) => (command === 'load_app_data' ? { json: 'null' } : undefined));
    const kit = { ...EMPTY_KIT, companyName: 'Żuraw Δ Sp.' };
    const form = defaultJsaForm(kit);
    form.projectName = 'Mast Ø 12″ ≈ 3 m → Łódź';
    form.signers = ['Łukasz Żółć'];
    setWindowsFontLoader(readInstalledFont);
    const bytes = await buildJsaPdf(form, kit).finally(() => setWindowsFontLoader(null));
    if (!TOOLS_PRESENT) return;
    const text = pdftotext(bytes);
    for (const words of ['Żuraw Δ Sp.', 'Mast Ø 12″ ≈ 3 m → Łódź', 'Łukasz Żółć']) {
      expect(text).toContain(words);
    }
  });

  // Each word with its page and its top, from poppler's reading of the file.
  const wordsOf = (bytes: Uint8Array) => {
    const html = runOnPdf(bytes, 'pdftotext', (file) => ['-bbox', file, '-']).toString();
    return html
      .split('<page ')
      .slice(1)
      .flatMap((page, p) =>
        [...page.matchAll(/yMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((m) => ({
          page: p + 1,
          top: Number(m[1]),
          word: m[2]!,
        })),
      );
  };

  it.runIf(TOOLS_PRESENT)(
    'grows a row to its longest text and carries a row longer than the page on to the next',
    async () => {
      fakeIpc((command) => (command === 'load_app_data' ? { json: 'null' } : undefined));
      const form = defaultJsaForm(EMPTY_KIT);
      const numbered = (name: string, count: number) =>
        Array.from({ length: count }, (_, k) => `${name}${k + 1}`).join(' ');
      form.hazards = [
        {
          id: 'edge',
          task: 'Roof edge',
          hazard: numbered('fall', 60),
          controls: 'Harness',
          risk: 'High',
        },
        {
          id: 'skylights',
          task: 'Skylights',
          hazard: numbered('glass', 700),
          controls: 'Covers',
          risk: 'High',
        },
        {
          id: 'cleanup',
          task: 'Cleanup',
          hazard: 'Debris',
          controls: numbered('sweep', 40),
          risk: 'Low',
        },
      ];
      const bytes = await buildJsaPdf(form, EMPTY_KIT);
      const words = wordsOf(bytes);
      const find = (word: string) => words.find((w) => w.word === word)!;
      // Every word of every row is in the file, each once.
      for (const [name, count] of [
        ['fall', 60],
        ['glass', 700],
        ['sweep', 40],
      ] as const) {
        const found = words.filter((w) => new RegExp(`^${name}\\d+$`).test(w.word));
        expect(found.map((w) => w.word)).toEqual(numbered(name, count).split(' '));
      }
      // The second row starts below the last line of the first, grown past the usual height.
      expect(find('Skylights').top).toBeGreaterThan(find('fall60').top);
      expect(find('Skylights').top - find('Roof').top).toBeGreaterThan(94);
      // The long row runs over pages, its text above the footer of each.
      const glassPages = new Set(
        words.filter((w) => w.word.startsWith('glass')).map((w) => w.page),
      );
      expect(glassPages.size).toBeGreaterThan(1);
      expect(
        Math.max(...words.filter((w) => w.word.startsWith('glass')).map((w) => w.top)),
      ).toBeLessThan(792 - 54);
      // The row after it follows where it ended, on the same page.
      expect(find('Cleanup').page).toBe(find('glass700').page);
      expect(find('Cleanup').top).toBeGreaterThan(find('glass700').top);
    },
  );
});
