// One markup of every type, laid out on a 612 × 792 page so that none covers
// another; the round-trip tests save, reopen and render them.

import type { Annot, FormFieldAnnot } from '../markup';

// A 1 × 1 PNG.
export const RED_PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

const base = (id: string, page = 1) => ({ id: `a-${id}`, page, color: '#e5484d', opacity: 1 });

export function everyMarkup(page = 1): Annot[] {
  const b = (id: string) => base(`${id}-${page}`, page);
  return [
    { ...b('rect'), type: 'rect', x: 20, y: 20, w: 60, h: 40, strokeWidth: 2, fill: '#3b82f6' },
    { ...b('ellipse'), type: 'ellipse', x: 100, y: 20, w: 60, h: 40, strokeWidth: 2 },
    { ...b('line'), type: 'line', x1: 180, y1: 20, x2: 240, y2: 60, strokeWidth: 2 },
    { ...b('arrow'), type: 'arrow', x1: 260, y1: 20, x2: 320, y2: 60, strokeWidth: 2 },
    { ...b('ink'), type: 'ink', points: [340, 20, 360, 50, 380, 30], strokeWidth: 2 },
    { ...b('highlight'), type: 'highlight', rects: [{ x: 20, y: 90, w: 80, h: 12 }] },
    { ...b('underline'), type: 'underline', rects: [{ x: 120, y: 90, w: 80, h: 12 }] },
    { ...b('strikeout'), type: 'strikeout', rects: [{ x: 220, y: 90, w: 80, h: 12 }] },
    {
      ...b('text'),
      type: 'text',
      x: 20,
      y: 130,
      w: 150,
      h: 20,
      fontSize: 12,
      text: 'Check — Łódź',
    },
    {
      ...b('textedit'),
      type: 'textedit',
      x: 200,
      y: 130,
      w: 120,
      h: 16,
      fontSize: 12,
      text: 'Replaced',
      lineHeight: 15,
      bg: '#ffffff',
      baseline: 12,
      indent: 1,
    },
    { ...b('note'), type: 'note', x: 350, y: 130, text: 'See detail' },
    { ...b('stamp'), type: 'stamp', x: 20, y: 180, w: 100, h: 30, label: 'APPROVED' },
    { ...b('imgstamp'), type: 'stamp', x: 140, y: 180, w: 30, h: 30, imageData: RED_PNG },
    {
      ...b('signature'),
      type: 'signature',
      x: 200,
      y: 180,
      w: 60,
      h: 30,
      imageData: RED_PNG,
      dateText: '01/02/2026',
    },
    {
      ...b('callout'),
      type: 'callout',
      x: 20,
      y: 240,
      w: 60,
      h: 40,
      shape: 'cloud',
      label: 'CRANE',
      labelDx: 90,
      labelDy: 0,
      strokeWidth: 2,
    },
    { ...b('cloudshape'), type: 'cloudshape', x: 250, y: 240, w: 60, h: 40, strokeWidth: 2 },
    {
      ...b('larrow'),
      type: 'larrow',
      x1: 340,
      y1: 240,
      x2: 440,
      y2: 280,
      via: [390, 240],
      label: 'STAGING',
      strokeWidth: 2,
      head: true,
      dashed: true,
    },
    {
      ...b('leader'),
      type: 'leader',
      x: 20,
      y: 320,
      w: 100,
      h: 30,
      tipX: 160,
      tipY: 360,
      fontSize: 10,
      text: 'Leader',
      strokeWidth: 1,
    },
    {
      ...b('legend'),
      type: 'legend',
      x: 200,
      y: 320,
      w: 120,
      h: 76,
      // What the page's labels make of it, as the store keeps every legend.
      entries: [
        { label: 'CRANE', color: '#e5484d' },
        { label: 'STAGING', color: '#e5484d' },
        { label: 'C1', color: '#e5484d' },
      ],
    },
    { ...b('scale'), type: 'scale', x1: 20, y1: 420, x2: 120, y2: 420, realLength: 10, unit: 'ft' },
    { ...b('measure'), type: 'measure', points: [20, 450, 120, 450], strokeWidth: 2 },
    { ...b('crane'), type: 'crane', cx: 420, cy: 420, r1: 40, r2: 60, label: 'C1', strokeWidth: 2 },
    { ...b('mledger'), type: 'mledger', x: 200, y: 400, w: 140, h: 60 },
    {
      ...b('field'),
      type: 'formfield',
      kind: 'text',
      name: 'field_1',
      label: 'Customer',
      showLabel: true,
      required: true,
      x: 20,
      y: 520,
      w: 150,
      h: 20,
    },
    {
      ...b('sign'),
      type: 'formfield',
      kind: 'signature',
      name: 'sig',
      label: 'Sign',
      x: 200,
      y: 520,
      w: 120,
      h: 30,
    },
  ] as Annot[];
}

/** The required text field of `everyMarkup`. */
export function textField(): FormFieldAnnot {
  return everyMarkup().find(
    (a): a is FormFieldAnnot => a.type === 'formfield' && a.kind === 'text',
  )!;
}
