// The measurement ledger: a table of the page's measurements with subtotals by colour.

import { formatLength } from '../measurement';
import { polylineLength } from '../points';
import type { Annot, LedgerAnnot } from '../types';
import { boxKind } from './kind';
import { pageScale } from './scale';

export const ledgerKind = boxKind<LedgerAnnot>();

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
