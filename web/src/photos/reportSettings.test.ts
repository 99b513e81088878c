import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { DEFAULT_SETTINGS, loadReportState, reportFileName, withPreset } from './reportSettings';

afterEach(() => vi.unstubAllGlobals());

function storing(documents: Record<string, unknown>) {
  return fakeIpc((command, args) =>
    command === 'load_app_data'
      ? { json: JSON.stringify(documents[(args as { key: string }).key] ?? null) }
      : undefined,
  );
}

describe('loadReportState', () => {
  it('starts from the defaults, takes an empty company from the kit and keeps a stored one', async () => {
    storing({ 'company-kit': { companyName: 'Harbour Roofing' } });
    expect(await loadReportState()).toEqual({
      last: { ...DEFAULT_SETTINGS, company: 'Harbour Roofing' },
      presets: [],
    });
    storing({
      'photo-report': {
        last: { title: 'Roof', company: 'Own Co', photosPerPage: 5, stampGps: 'yes' },
        presets: [{ name: 'Insurance', settings: { photosPerPage: 6 } }, { settings: {} }],
      },
    });
    const state = await loadReportState();
    expect(state.last).toEqual({ ...DEFAULT_SETTINGS, title: 'Roof', company: 'Own Co' });
    expect(state.presets).toEqual([
      { name: 'Insurance', settings: { ...DEFAULT_SETTINGS, photosPerPage: 6 } },
    ]);
  });
});

describe('report settings', () => {
  it.each([
    ['A/B: test?', 'AB test.pdf'],
    ['', 'Photo Report.pdf'],
    ['Roof <north> "1" |*\\', 'Roof north 1 .pdf'],
  ])('names the report %s as %s', (title, name) => {
    expect(reportFileName({ ...DEFAULT_SETTINGS, title })).toBe(name);
  });

  it('replaces a preset of the same name and moves it to the end', () => {
    const a = { name: 'A', settings: DEFAULT_SETTINGS };
    const b = { name: 'B', settings: DEFAULT_SETTINGS };
    const newA = { name: 'A', settings: { ...DEFAULT_SETTINGS, photosPerPage: 4 as const } };
    expect(withPreset([a, b], newA)).toEqual([b, newA]);
  });
});
