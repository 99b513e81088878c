import { describe, expect, it } from 'vitest';
import { formatFileSize, pageFromField, zoomChoices, zoomStep } from './zoom';

describe('zoomStep', () => {
  it.each([
    [1, 1, 1.25],
    [3.5, 1, 4],
    [0.3, -1, 0.25],
    [1, 0, 0.8],
    [0.15, 1, 0.25],
  ])('steps %d by %d to %d', (scale, direction, expected) => {
    expect(zoomStep(scale, direction)).toBeCloseTo(expected);
  });

  it('has no step out from a fit below the zoom floor', () => {
    expect(zoomStep(0.15, -1)).toBeNull();
    expect(zoomStep(0.25, -1)).toBeCloseTo(0.25);
  });
});

describe('zoomChoices', () => {
  it('adds an option only for a custom scale that is not a preset', () => {
    const odd = zoomChoices({ zoomMode: 'custom', customScale: 0.9, effectiveScale: 0.9 });
    expect(odd.value).toBe('0.9');
    expect(odd.options.at(-1)).toEqual({ value: '0.9', label: '90%' });
    const preset = zoomChoices({ zoomMode: 'custom', customScale: 1.5, effectiveScale: 1.5 });
    expect(preset.options).toHaveLength(10);
    expect(zoomChoices({ zoomMode: 'fitPage', customScale: 0.9, effectiveScale: 0.7 }).value).toBe(
      'fitPage',
    );
  });
});

describe('formatFileSize', () => {
  it.each([
    [0, '—'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [20 * 1024 * 1024, '20.0 MB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe('pageFromField', () => {
  it.each([
    ['3x', 3],
    [' 7', 7],
    ['0', null],
    ['11', null],
    ['word', null],
  ])('%s on a 10-page document asks for %s', (text, page) => {
    expect(pageFromField(text, 10)).toBe(page);
  });
});
