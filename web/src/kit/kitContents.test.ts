import { describe, expect, it } from 'vitest';
import { dataUrlOf, JPEG_3X5, PNG_4X2, pngHeader } from '../images/fixtures';
import { checkKitContents, EMPTY_KIT, KIT_LIMITS, kitPreviewLines } from './kitContents';

const png = dataUrlOf(PNG_4X2, 'png');
const jpeg = dataUrlOf(JPEG_3X5, 'jpeg');
const preset = { id: 'crane', label: 'CRANE', color: '#ff0000', kind: 'callout', shape: 'circle' };
const stamp = { id: 's1', name: 'Approved', dataUrl: jpeg, width: 120, height: 40 };
const huge = 'x'.repeat(KIT_LIMITS.textLength + 1);
const hugeImage = `data:image/png;base64,iVBORw0KGgo${'A'.repeat(((KIT_LIMITS.imageBytes / 3) * 4) | 0)}`;

describe('a kit file from someone else', () => {
  it.each([
    ['a string company name', { companyName: 'Harbour' }, true],
    ['every field', { companyName: 'A', licenseNumbers: ['1', ''], logoDataUrl: png }, true],
    ['unknown fields, which are dropped', { companyName: 'A', extra: { deep: [1] } }, true],
    ['a number for a name', { companyName: 7 }, false],
    ['licences that are not all text', { licenseNumbers: ['1', 2] }, false],
    ['licences as one text', { licenseNumbers: '1' }, false],
    ['a huge address', { companyAddress: huge }, false],
    ['a logo that is not an image URL', { logoDataUrl: 'javascript:alert(1)' }, false],
    ['a logo of another type', { logoDataUrl: 'data:image/svg+xml;base64,PHN2Zz4=' }, false],
    [
      'a logo whose bytes are not its type',
      { logoDataUrl: 'data:image/png;base64,/9j/4AAQ' },
      false,
    ],
    ['a logo over the size limit', { logoDataUrl: hugeImage }, false],
    [
      'a logo of 16000 × 16000 pixels',
      { logoDataUrl: dataUrlOf(pngHeader(16000, 16000), 'png') },
      false,
    ],
    ['a logo that declares no size', { logoDataUrl: 'data:image/png;base64,iVBORw0KGgo=' }, false],
    ['a list in place of the details', ['Harbour'], false],
  ])('company details: %s', (_, kit, taken) => {
    expect(checkKitContents({ kit, presets: null, stamps: null }).kit.state).toBe(
      taken ? 'taken' : 'refused',
    );
  });

  it('takes only the known company fields', () => {
    const { kit } = checkKitContents({
      kit: { companyName: 'A', extra: 1, logoDataUrl: png },
      presets: null,
      stamps: null,
    });
    expect(kit).toEqual({
      state: 'taken',
      value: {
        companyName: 'A',
        companyAddress: '',
        companyPhone: '',
        licenseNumbers: [],
        authorName: '',
        logoDataUrl: png,
      },
    });
  });

  it.each([
    ['presets', [preset, { ...preset, id: 'p2', shape: undefined }], 'taken'],
    ['presets', [], 'taken'],
    ['presets', [{ ...preset, color: 3 }], 'refused'],
    ['presets', [{ ...preset, kind: 'polygon' }], 'refused'],
    ['presets', [{ id: 'p', label: 'L' }], 'refused'],
    ['presets', [preset, null], 'refused'],
    ['presets', { 0: preset }, 'refused'],
    ['presets', Array.from({ length: KIT_LIMITS.listLength + 1 }, () => preset), 'refused'],
    ['stamps', [stamp, { ...stamp, dataUrl: png }], 'taken'],
    ['stamps', [{ ...stamp, width: '120' }], 'refused'],
    ['stamps', [{ ...stamp, height: 0 }], 'refused'],
    ['stamps', [{ ...stamp, dataUrl: 'https://example.com/s.png' }], 'refused'],
    ['stamps', [{ ...stamp, dataUrl: dataUrlOf(pngHeader(4001, 10), 'png') }], 'refused'],
    ['stamps', [{ ...stamp, name: huge }], 'refused'],
    ['stamps', 'stamps', 'refused'],
  ] as const)('%s: %j is %s', (key, list, state) => {
    const contents = checkKitContents({ kit: null, presets: null, stamps: null, [key]: list });
    expect(contents[key].state).toBe(state);
  });

  it('says in the preview what is missing and what was left out', () => {
    expect(
      kitPreviewLines(
        checkKitContents({ kit: { companyName: 1 }, presets: null, stamps: [stamp, stamp] }),
        EMPTY_KIT,
      ),
    ).toEqual([
      'Company details: left out (not valid company details)',
      'Markup presets: not included',
      'Custom stamps: 2 stamps (replaces yours)',
    ]);
    expect(
      kitPreviewLines(checkKitContents({ kit: {}, presets: [preset], stamps: [{}] }), EMPTY_KIT),
    ).toEqual([
      'Company details: (no company details)',
      'Markup presets: 1 preset (replaces yours)',
      'Custom stamps: left out (not a valid stamp list)',
    ]);
  });

  it.each([
    ['keeps a name of your own', 'Sam Ortiz', 'Jordan Blake', 'Your name: Sam Ortiz (kept)'],
    ['fills an empty name', '', 'Jordan Blake', 'Your name: Jordan Blake (yours is empty)'],
    ['says nothing with no name on either side', '', '', null],
  ])('%s', (_, own, sent, line) => {
    const lines = kitPreviewLines(
      checkKitContents({
        kit: { companyName: 'Crew', authorName: sent },
        presets: null,
        stamps: null,
      }),
      { ...EMPTY_KIT, authorName: own },
    );
    expect(lines.filter((l) => l.startsWith('Your name'))).toEqual(line ? [line] : []);
  });
});
