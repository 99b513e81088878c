// The measurement ledger: a table of the page's measurements with subtotals by colour.

import { formatLength } from '../measurement';
import { polylineLength } from '../points';
import type { Annot, LedgerAnnot } from '../types';
import { boxKind, keepUpright, type MarkupKind } from './kind';
import { WHITE, type TextStyle } from './painter';
import { pageScale } from './scale';
import { el, LABEL_FONT } from './svg';
import { frameOnly } from './editing';

export const LEDGER_TITLE = 'MEASUREMENTS (~ ESTIMATES)';
const UNCALIBRATED_VALUE = '—';

export interface LedgerLine {
  color: string;
  label: string;
  value: string;
}

export interface MeasurementLedger {
  rows: LedgerLine[];
  groups: LedgerLine[];
  total: string;
}

export function measurementLedger(annots: readonly Annot[], page: number): MeasurementLedger {
  const scale = pageScale(annots, page);
  const value = (length: number) =>
    scale ? formatLength(length * scale.unitsPerPt, scale.unit) : UNCALIBRATED_VALUE;

  const measures = annots.flatMap((annot) =>
    annot.type === 'measure' && annot.page === page ? [annot] : [],
  );
  const lengths = measures.map((measure) => polylineLength(measure.points));
  const rows = measures.map((measure, i) => ({
    color: measure.color,
    label: measure.label || `Measurement ${i + 1}`,
    value: value(lengths[i]!),
  }));

  const byColor = new Map<string, { count: number; length: number }>();
  measures.forEach((measure, i) => {
    const sum = byColor.get(measure.color) ?? { count: 0, length: 0 };
    byColor.set(measure.color, { count: sum.count + 1, length: sum.length + lengths[i]! });
  });
  const groups =
    byColor.size > 1
      ? [...byColor].flatMap(([color, sum]) =>
          sum.count >= 2 ? [{ color, label: 'subtotal', value: value(sum.length) }] : [],
        )
      : [];

  const total = value(lengths.reduce((a, b) => a + b, 0));
  return { rows, groups, total };
}

/** The ledger box's height, whatever its stored h. */
export function ledgerHeight(rows: number, groups: number): number {
  return 24 + 13 * rows + (groups > 0 ? 13 * groups + 4 : 0) + 18;
}

const LEDGER_BORDER = '#111827';
const LEDGER_TEXT = '#1b1f24';
const LEDGER_TITLE_INK = '#5c6672';
const LEDGER_RULE = '#d3d7dc';
const LABEL_LIMIT = 22;

// The PDF's standard fonts have no ellipsis; the screen has.
const shortLabel = (label: string) =>
  [...label].length > LABEL_LIMIT ? `${[...label].slice(0, LABEL_LIMIT - 1).join('')}…` : label;

const cutLabel = (label: string) =>
  [...label].length > LABEL_LIMIT ? `${[...label].slice(0, LABEL_LIMIT - 1).join('')}...` : label;

export const ledgerKind: MarkupKind<LedgerAnnot> = {
  readsPage: true,
  editing: frameOnly(),
  ...boxKind<LedgerAnnot>(),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    const { x, y, w, opacity } = annot;
    const ledger = measurementLedger(painter.annots, annot.page);
    const lines = [...ledger.rows, ...ledger.groups];
    const h = ledgerHeight(ledger.rows.length, ledger.groups.length);
    painter.rect(
      { x, y, w, h },
      { color: WHITE, opacity: 0.96 * opacity },
      { color: LEDGER_BORDER, width: 1, opacity: 1 },
    );
    const text = (size: number, bold: boolean): TextStyle => ({
      size,
      bold,
      color: LEDGER_TEXT,
      opacity,
    });
    const right = (value: string, baseline: number, style: TextStyle) =>
      painter.text(value, x + w - 8 - painter.textWidth(value, style), baseline, style);
    painter.text(LEDGER_TITLE, x + 8, y + 13, text(7, true));
    lines.forEach((line, i) => {
      const baseline = y + 24 + 13 * i;
      painter.rect({ x: x + 8, y: baseline - 7, w: 8, h: 8 }, { color: line.color, opacity }, null);
      painter.text(cutLabel(line.label), x + 20, baseline, text(8.5, false));
      right(line.value, baseline, text(8.5, false));
    });
    painter.text('Total', x + 8, y + h - 8, text(8.5, true));
    right(ledger.total, y + h - 8, text(8.5, true));
  },
  drawSvg: (annot, { pageAnnots }) => {
    const { x, y, w, opacity } = annot;
    const ledger = measurementLedger(pageAnnots, annot.page);
    const h = ledgerHeight(ledger.rows.length, ledger.groups.length);
    const text = (tx: number, ty: number, value: string, end: boolean, bold: boolean) =>
      el(
        'text',
        {
          x: tx,
          y: ty,
          fontSize: 8.5,
          fill: LEDGER_TEXT,
          fontFamily: LABEL_FONT,
          fontWeight: bold ? 700 : 400,
          textAnchor: end ? 'end' : 'start',
        },
        value,
      );
    let b = y + 24;
    const row = (entry: LedgerLine) => {
      const nodes = [
        el('rect', { x: x + 8, y: b - 7, width: 8, height: 8, fill: entry.color }),
        text(x + 20, b, shortLabel(entry.label), false, false),
        text(x + w - 8, b, entry.value, true, false),
      ];
      b += 13;
      return nodes;
    };
    const rows = ledger.rows.flatMap(row);
    if (ledger.groups.length > 0) b += 4;
    const groups = ledger.groups.flatMap(row);
    return el(
      'g',
      { opacity },
      el('rect', {
        x,
        y,
        width: w,
        height: h,
        fill: '#fff',
        fillOpacity: 0.96,
        stroke: LEDGER_BORDER,
        strokeWidth: 1,
      }),
      el(
        'text',
        {
          x: x + 8,
          y: y + 13,
          fontSize: 7,
          fill: LEDGER_TITLE_INK,
          fontFamily: LABEL_FONT,
          fontWeight: 700,
          letterSpacing: 0.5,
        },
        LEDGER_TITLE,
      ),
      ...rows,
      ...groups,
      el('line', {
        x1: x + 8,
        y1: b - 6,
        x2: x + w - 8,
        y2: b - 6,
        stroke: LEDGER_RULE,
        strokeWidth: 0.75,
      }),
      text(x + 8, b + 5, 'Total', false, true),
      text(x + w - 8, b + 5, ledger.total, true, true),
    );
  },
};
