import { describe, expect, it, vi } from 'vitest';
import { JPEG_3X5, PNG_4X2 } from '../images/fixtures';
import { declaredPixelSize } from '../markup/pictures';
import type { Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { BUILT_IN_SITE_PRESETS, type SavedSignature, type SavedStamp } from '../stores/libraries';
import { imageName, libraryImageOf } from './libraryImage';
import { pickPreset, presetDraftOf, withPageLegend } from './presets/presetActions';
import { signatureDateReach } from '../markup/kinds/signature';
import { fitSignature, signaturesForField } from './signatures/fitSignature';
import { inkBox } from './signatures/ink';
import { recentTiles } from './stamps/recentTiles';

vi.mock('../images/prepare', async (original) => ({
  ...(await original<typeof import('../images/prepare')>()),
  // Node has no image decoder: the header's size stands in for the decoded one.
  imagePixelSize: ({ bytes }: { bytes: Uint8Array }) => Promise.resolve(declaredPixelSize(bytes)),
}));

describe('library images', () => {
  it('takes the type from the first bytes, whatever the name says', async () => {
    const png = await libraryImageOf('/home/me/logo.jpg', PNG_4X2);
    expect(png).toMatchObject({ name: 'logo', width: 4, height: 2 });
    expect(png.dataUrl.startsWith('data:image/png;base64,')).toBe(true);
    const jpeg = await libraryImageOf('/scans/Seal.PNG', JPEG_3X5);
    expect(jpeg).toMatchObject({ name: 'Seal', width: 3, height: 5 });
    expect(jpeg.dataUrl.startsWith('data:image/jpeg;base64,')).toBe(true);
  });

  it.each([
    ['a GIF', new TextEncoder().encode('GIF89a....'), 'not a PNG or JPEG'],
    [
      'a 3 MB PNG',
      Uint8Array.from({ length: 3 * 1024 * 1024 }, (_, i) => PNG_4X2[i] ?? 0),
      '3.0 MB',
    ],
    ['a PNG of 12,000 × 12,000 pixels', pngOfSize(12000, 12000), '12000 × 12000 pixels'],
  ])('refuses %s with a reason', async (_, bytes, reason) => {
    await expect(libraryImageOf('/x/file.png', bytes)).rejects.toThrow(reason);
  });

  it('names a file without its picture ending, either separator', () => {
    expect(imageName('C:\\logos\\ACME.JPEG')).toBe('ACME');
    expect(imageName('/a/b/site.plan.png')).toBe('site.plan');
  });

  it('reads the declared size of PNG and JPEG headers', () => {
    expect(declaredPixelSize(PNG_4X2)).toEqual({ width: 4, height: 2 });
    expect(declaredPixelSize(JPEG_3X5)).toEqual({ width: 3, height: 5 });
    expect(declaredPixelSize(new Uint8Array([1, 2, 3]))).toBeNull();
  });
});

function pngOfSize(width: number, height: number): Uint8Array {
  const bytes = PNG_4X2.slice();
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytes;
}

describe('recent tiles', () => {
  const logo: SavedStamp = { id: 'l1', name: 'Logo', dataUrl: 'd', width: 1, height: 1 };
  it('reads badges back from their keys and skips image keys without a stamp', () => {
    const tiles = recentTiles(
      ['badge:REVISED:#3b82f6:1', 'img:gone', 'img:l1', 'badge:OLD:#000000:0'],
      [logo],
    );
    expect(tiles.map((tile) => (tile.kind === 'badge' ? tile.badge : tile.stamp.name))).toEqual([
      { label: 'REVISED', color: '#3b82f6', dated: true },
      'Logo',
      { label: 'OLD', color: '#000000', dated: false },
    ]);
  });
});

describe('field signing', () => {
  it.each([
    [
      'a wide signature in a narrow field fits the width, centred vertically',
      400,
      100,
      { x: 0, y: 0, w: 100, h: 50 },
      { x: 3, w: 94, h: 23.5, y: 13.25 },
    ],
    [
      'a tall one fills the height at the left margin',
      100,
      100,
      { x: 10, y: 20, w: 200, h: 50 },
      { x: 13, y: 23, w: 44, h: 44 },
    ],
    [
      'a field 20 pt high gets a 1.6 pt margin',
      100,
      100,
      { x: 0, y: 0, w: 200, h: 20 },
      { x: 1.6, y: 1.6, w: 16.8, h: 16.8 },
    ],
  ])('%s', (_, width, height, rect, expected) => {
    const box = fitSignature({ width, height }, rect);
    for (const [key, value] of Object.entries(expected)) {
      expect(box[key as keyof typeof box]).toBeCloseTo(value);
    }
  });

  it('narrows a wide signature so the date beside it stays inside the field', () => {
    const date = '12/17/2026';
    const rect = { x: 100, y: 0, w: 200, h: 40 };
    const box = fitSignature({ width: 600, height: 100 }, rect, date);
    expect(box.x + box.w + signatureDateReach(date, box.h)).toBeLessThanOrEqual(rect.x + rect.w);
    // A field too short for both keeps half its width for the image.
    expect(fitSignature({ width: 600, height: 100 }, { ...rect, w: 60 }, date).w).toBeCloseTo(27);
  });

  const sig = (id: string, isInitials: boolean): SavedSignature => ({
    id,
    name: id,
    dataUrl: 'd',
    width: 1,
    height: 1,
    isInitials,
  });
  it('offers initials to an initials field when there are some, else everything', () => {
    const full = sig('full', false);
    const init = sig('init', true);
    expect(signaturesForField([full, init], true)).toEqual([init]);
    expect(signaturesForField([full], true)).toEqual([full]);
    expect(signaturesForField([full, init], false)).toEqual([full, init]);
  });
});

describe('ink trimming', () => {
  const surface = (w: number, h: number, ink: [number, number][]) => {
    const rgba = new Uint8ClampedArray(w * h * 4);
    for (const [x, y] of ink) rgba[(y * w + x) * 4 + 3] = 255;
    return rgba;
  };
  it('boxes the ink with a 6 px margin clamped to the surface', () => {
    expect(
      inkBox(
        surface(100, 50, [
          [20, 10],
          [40, 30],
        ]),
        100,
        50,
      ),
    ).toEqual({ x: 14, y: 4, w: 33, h: 33 });
    expect(
      inkBox(
        surface(100, 50, [
          [2, 2],
          [98, 48],
        ]),
        100,
        50,
      ),
    ).toEqual({ x: 0, y: 0, w: 100, h: 50 });
  });
  it('has nothing to save without ink, or with ink one pixel wide', () => {
    expect(inkBox(surface(10, 10, []), 10, 10)).toBeNull();
    expect(
      inkBox(
        surface(10, 10, [
          [3, 1],
          [3, 8],
        ]),
        10,
        10,
      ),
    ).toBeNull();
  });
});

describe('site presets', () => {
  const preset = (id: string) => BUILT_IN_SITE_PRESETS.find((row) => row.id === id)!;
  it.each([
    ['overhead', 'larrow', { dashed: true, head: false }],
    ['access', 'larrow', { dashed: false, head: true }],
    ['staging', 'callout', { dashed: false, head: false }],
    ['crane', 'crane', { icon: 'crane' }],
  ])('picking %s chooses the %s tool', (id, tool, draft) => {
    pickPreset(preset(id));
    const store = useAnnotStore.getState();
    expect(store.tool).toBe(tool);
    expect(store.presetDraft).toMatchObject({ label: preset(id).label, ...draft });
  });

  it('keeps the crane tool for a crane preset turned into an arrow, and a box shape after a box preset', () => {
    pickPreset({ ...preset('crane'), kind: 'arrow' });
    expect(useAnnotStore.getState().tool).toBe('crane');
    pickPreset(preset('dumpster'));
    expect(useAnnotStore.getState().calloutShape).toBe('box');
    pickPreset({ id: 'p', label: 'P', color: '#111827', kind: 'callout' });
    expect(useAnnotStore.getState().calloutShape).toBe('circle');
    expect(presetDraftOf(preset('staging'))).not.toHaveProperty('icon');
  });

  it('replaces the page legend with one listing each label and colour once', () => {
    const callout = (id: string, label: string, color: string, page = 1) =>
      ({
        id,
        page,
        type: 'callout',
        label,
        color,
        opacity: 1,
        x: 0,
        y: 0,
        w: 10,
        h: 10,
      }) as unknown as Annot;
    const oldLegend = { id: 'old', page: 1, type: 'legend', entries: [] } as unknown as Annot;
    const otherPage = { ...oldLegend, id: 'other', page: 2 };
    const next = withPageLegend(
      [
        oldLegend,
        callout('a', 'CRANE', '#e5484d'),
        callout('b', 'CRANE', '#e5484d'),
        callout('c', 'CRANE', '#3b82f6'),
        otherPage,
      ],
      1,
    )!;
    expect(next.map((annot) => annot.id).slice(0, 4)).toEqual(['a', 'b', 'c', 'other']);
    expect(next.at(-1)).toMatchObject({
      type: 'legend',
      x: 24,
      y: 24,
      entries: [
        { label: 'CRANE', color: '#e5484d' },
        { label: 'CRANE', color: '#3b82f6' },
      ],
    });
    expect(withPageLegend([otherPage], 1)).toBeNull();
  });
});
