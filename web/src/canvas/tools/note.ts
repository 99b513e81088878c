// Sticky note: a press places it and opens its text.

import { newAnnotId } from '../../markup';
import { kitSync } from '../../kit/companyKit';
import { pickedMarkup, useAnnotStore } from '../../stores/annotStore';
import type { CanvasTool } from './tool';

export const noteTool: CanvasTool = {
  press: (run, at) => {
    at.hold();
    const store = useAnnotStore.getState();
    if (pickedMarkup(store, run.tabId)) store.setSelected(run.tabId, null);
    const p = run.gridPoint(at.raw, at.alt);
    const id = newAnnotId();
    store.addAnnot(run.tabId, {
      id,
      page: run.pageNumber,
      color: store.color,
      opacity: store.opacity,
      type: 'note',
      x: p.x - 10,
      y: p.y - 10,
      text: '',
      author: kitSync().authorName,
    });
    run.openTextEditor(id, true);
  },
};
