// Every markup kind, one to a cell of three columns and six rows on each of two Letter pages, clear of the
// page's own text at the top, as records of the file's markup list.

export const RED = '#e5484d';
export const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABgAAAAMCAIAAAD3UuoiAAAAF0lEQVR4nGNQUGigCmIYNWjUoFGD8CEAPQvYAW+zIBUAAAAASUVORK5CYII=';
// Three columns of six cells on each Letter page, one markup in each, clear of the page's own text at the top.
export const CELL = { w: 180, h: 110 };
export const cell = (i) => ({ page: 1 + Math.floor(i / 18), x: 30 + (i % 3) * 190, y: 100 + Math.floor((i % 18) / 3) * 115 });
const KINDS = [
  (c) => ({ type: 'rect', x: c.x + 20, y: c.y + 20, w: 120, h: 60, strokeWidth: 3 }),
  (c) => ({ type: 'ellipse', x: c.x + 20, y: c.y + 20, w: 120, h: 60, strokeWidth: 3 }),
  (c) => ({ type: 'line', x1: c.x + 20, y1: c.y + 30, x2: c.x + 150, y2: c.y + 80, strokeWidth: 3 }),
  (c) => ({ type: 'arrow', x1: c.x + 20, y1: c.y + 80, x2: c.x + 150, y2: c.y + 30, strokeWidth: 3 }),
  (c) => ({ type: 'ink', points: [c.x + 20, c.y + 50, c.x + 60, c.y + 20, c.x + 100, c.y + 80, c.x + 150, c.y + 40], strokeWidth: 3 }),
  (c) => ({ type: 'highlight', rects: [{ x: c.x + 20, y: c.y + 30, w: 130, h: 14 }, { x: c.x + 20, y: c.y + 50, w: 90, h: 14 }] }),
  (c) => ({ type: 'underline', rects: [{ x: c.x + 20, y: c.y + 40, w: 130, h: 14 }] }),
  (c) => ({ type: 'strikeout', rects: [{ x: c.x + 20, y: c.y + 40, w: 130, h: 14 }] }),
  (c) => ({ type: 'text', x: c.x + 20, y: c.y + 30, w: 140, h: 40, text: 'VERIFY ON SITE', fontSize: 14 }),
  (c) => ({ type: 'textedit', x: c.x + 20, y: c.y + 30, w: 140, h: 20, text: 'REV 3', fontSize: 14, lineHeight: 16,
    bg: '#ffffff', baseline: 14, indent: 0 }),
  (c) => ({ type: 'note', x: c.x + 60, y: c.y + 40, text: 'Check the anchor bolts', author: 'J. Ortiz' }),
  (c) => ({ type: 'stamp', x: c.x + 20, y: c.y + 25, w: 140, h: 50, label: 'APPROVED' }),
  (c) => ({ type: 'signature', x: c.x + 20, y: c.y + 35, w: 80, h: 40, imageData: PNG, dateText: '2026-12-16' }),
  (c) => ({ type: 'callout', x: c.x + 30, y: c.y + 50, w: 60, h: 40, shape: 'cloud', label: 'A1', labelDx: 60, labelDy: -20,
    strokeWidth: 2 }),
  (c) => ({ type: 'cloudshape', x: c.x + 20, y: c.y + 20, w: 130, h: 70, strokeWidth: 2 }),
  (c) => ({ type: 'larrow', x1: c.x + 20, y1: c.y + 90, x2: c.x + 150, y2: c.y + 30, label: 'STAGING', head: true, strokeWidth: 2 }),
  (c) => ({ type: 'leader', x: c.x + 80, y: c.y + 20, w: 90, h: 24, tipX: c.x + 20, tipY: c.y + 90, text: 'PIPE',
    fontSize: 12, strokeWidth: 2 }),
  (c) => ({ type: 'legend', x: c.x + 20, y: c.y + 20, w: 140, h: 70, entries: [{ label: 'Crane', color: RED },
    { label: 'Staging', color: '#3b82f6' }] }),
  (c) => ({ type: 'scale', x1: c.x + 20, y1: c.y + 60, x2: c.x + 164, y2: c.y + 60, realLength: 10, unit: 'ft' }),
  (c) => ({ type: 'measure', points: [c.x + 20, c.y + 40, c.x + 150, c.y + 40], strokeWidth: 2 }),
  (c) => ({ type: 'crane', cx: c.x + 90, cy: c.y + 55, r1: 20, r2: 45, label: 'CRANE', strokeWidth: 2 }),
  (c) => ({ type: 'mledger', x: c.x + 10, y: c.y + 10, w: 160, h: 90 }),
  (c) => ({ type: 'formfield', x: c.x + 20, y: c.y + 40, w: 140, h: 24, kind: 'text', name: 'Inspector', label: 'Inspector',
    showLabel: true }),
];
export const MARKUPS = KINDS.map((make, i) => {
  const c = cell(i);
  const drawn = make(c);
  return { id: `a-${drawn.type}`, page: c.page, color: RED, opacity: 1, ...drawn };
});
