import { describe, expect, it } from 'vitest';
import { baseName, errorText, sanitizeFileName } from './names';

describe('file names', () => {
  it.each<[string, string]>([
    ['/home/ana/jobs/Roof plan.pdf', 'Roof plan.pdf'],
    ['C:\\Jobs\\Estimate.PDF', 'Estimate.PDF'],
    ['mixed/dir\\file.pdf', 'file.pdf'],
    ['plain.pdf', 'plain.pdf'],
    ['/trailing/', ''],
  ])('baseName(%j) is %j', (path, name) => {
    expect(baseName(path)).toBe(name);
  });

  it('drops the characters a file name cannot hold', () => {
    expect(sanitizeFileName('Job 12: "North" <A/B> *final*?|\\.pdf')).toBe(
      'Job 12 North AB final.pdf',
    );
  });

  it.each<[unknown, string]>([
    [new Error('Invalid PDF structure.'), 'Invalid PDF structure.'],
    ['Wrong password', 'Wrong password'],
    [42, '42'],
  ])('errorText(%j) is %j', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
