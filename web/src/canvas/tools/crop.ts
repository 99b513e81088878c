// Crop: a dragged rectangle, then the bar that crops this page or all.

import { cropRect } from '../crop';
import type { CanvasTool } from './tool';

export const cropTool: CanvasTool = {
  cursor: 'crosshair',
  press: (run, at) => {
    if (run.crop.pending) return;
    run.crop.setDrag({ x1: at.raw.x, y1: at.raw.y, x2: at.raw.x, y2: at.raw.y });
  },
  move: (run, at) => {
    const drag = run.crop.drag;
    if (drag) run.crop.setDrag({ ...drag, x2: at.raw.x, y2: at.raw.y });
  },
  release: (run) => {
    const drag = run.crop.drag;
    if (!drag) return;
    run.crop.setDrag(null);
    run.crop.setPending(cropRect(drag, run.pageW, run.pageH));
  },
};
