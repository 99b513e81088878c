import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot } from '../markup';
import { fakeIpc } from '../native/fakeIpc';

async function load() {
  vi.resetModules();
  fakeIpc();
  const [{ useAnnotStore }, { useAppStore }, actions] = await Promise.all([
    import('../stores/annotStore'),
    import('../stores/appStore'),
    import('./styleActions'),
  ]);
  return { annots: useAnnotStore, app: useAppStore, actions };
}

const T = 'tab-1';
let stores: Awaited<ReturnType<typeof load>>;
const markup = () => stores.annots.getState().annots[T]![0]!;
const undoSteps = () => {
  let n = 0;
  while (stores.annots.getState().undo(T)) n++;
  return n;
};
const tabDirty = () => stores.app.getState().tabs[0]!.dirty ?? false;

function place(annot: Annot) {
  stores.annots.getState().setAll(T, [annot]);
  stores.annots.getState().setSelected(T, annot.id);
}

beforeEach(async () => {
  stores = await load();
  stores.app.getState().addTab({ id: T, path: '/a.pdf', name: 'a.pdf', loading: false });
  stores.app.getState().setActiveTab(T);
  vi.stubGlobal('requestAnimationFrame', (run: () => void) => run());
  vi.stubGlobal('document', { querySelector: () => null });
});

const base = { id: 'a-1', page: 1, color: '#3b82f6', opacity: 1 };

describe('restyling the selection from the panel', () => {
  it('gives a stroke-less circle "Fill + outline" with the default width, in one undo step', () => {
    place({ ...base, type: 'ellipse', x: 0, y: 0, w: 10, h: 10, strokeWidth: 0, fill: '#3b82f6' });
    stores.actions.applyShapeStyle('both');
    expect(markup()).toMatchObject({ strokeWidth: 2, fill: '#3b82f6', fillOpacity: 0.25 });
    expect(tabDirty()).toBe(true);
    stores.actions.applyShapeStyle('outline');
    expect(markup()).not.toHaveProperty('fill');
    expect(undoSteps()).toBe(2);
  });

  it('recolours a selected text box with the text colour, and a box only in the defaults', () => {
    place({ ...base, type: 'text', x: 0, y: 0, w: 50, h: 20, fontSize: 12, text: 'hi' });
    stores.actions.pickMarkupColor('#46a758');
    expect(markup().color).toBe('#46a758');
    expect(stores.annots.getState().textColor).toBe('#46a758');
    expect(undoSteps()).toBe(1);

    place({ ...base, type: 'rect', x: 0, y: 0, w: 10, h: 10, strokeWidth: 2 });
    stores.actions.pickMarkupColor('#a855f7');
    expect(markup().color).toBe('#3b82f6');
    expect(stores.annots.getState().color).toBe('#a855f7');
  });
});

describe('hiding tools', () => {
  it('returns to select when the current tool is hidden, by a toggle or a set', () => {
    const { annots, app, actions } = stores;
    annots.getState().setTool('ink');
    actions.toggleToolHidden('ink');
    expect(app.getState().hiddenTools).toEqual(['ink']);
    expect(annots.getState().tool).toBe('select');
    annots.getState().setTool('measure');
    actions.applyToolSet(['line', 'measure']);
    // A set replaces what was hidden before it.
    expect(app.getState().hiddenTools).toEqual(['line', 'measure']);
    expect(annots.getState().tool).toBe('select');
    actions.toggleToolHidden('line');
    expect(app.getState().hiddenTools).toEqual(['measure']);
  });
});
