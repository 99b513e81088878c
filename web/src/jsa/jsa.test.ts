import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { EMPTY_KIT } from '../kit/kitContents';
import { fakeIpc } from '../native/fakeIpc';
import { pdftotext, TOOLS_PRESENT } from '../testing/pdfTools';
import { buildJsaPdf } from './jsaDocument';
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
    const bytes = await buildJsaPdf(form);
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
});
