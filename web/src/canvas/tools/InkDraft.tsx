// An ink stroke while it is drawn: its points in runs of a fixed length, each
// run its own polyline, so a new point redraws the last run only and never
// the whole growing stroke.

import { memo } from 'react';
import type { Annot } from '../../markup';

/** Points (pairs of numbers) a run holds; neighbouring runs share an end point. */
const RUN_POINTS = 32;

type InkAnnot = Extract<Annot, { type: 'ink' }>;

const InkRun = memo(function InkRun({ points }: { points: string }) {
  return <polyline points={points} />;
});

export function runsOf(points: readonly number[]): string[] {
  const runs: string[] = [];
  const step = 2 * (RUN_POINTS - 1);
  for (let start = 0; start < points.length - 2 || start === 0; start += step) {
    const end = Math.min(points.length, start + 2 * RUN_POINTS);
    const pairs: string[] = [];
    for (let i = start; i + 1 < end; i += 2) pairs.push(`${points[i]},${points[i + 1]}`);
    runs.push(pairs.join(' '));
  }
  return runs;
}

export function InkDraft({ annot }: { annot: InkAnnot }) {
  // The opacity falls on the whole stroke, so the runs' shared ends do not darken.
  return (
    <g
      fill="none"
      stroke={annot.color}
      strokeWidth={annot.strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      opacity={annot.opacity}
    >
      {runsOf(annot.points).map((points, i) => (
        <InkRun key={i} points={points} />
      ))}
    </g>
  );
}
