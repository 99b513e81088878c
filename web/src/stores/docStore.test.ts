import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, settle } from '../native/fakeIpc';

async function loadStores() {
  vi.resetModules();
  fakeIpc();
  const [{ useDocStore }, { useAppStore }] = await Promise.all([
    import('./docStore'),
    import('./appStore'),
  ]);
  return { docs: useDocStore, app: useAppStore };
}

const NEW_DOC = { pageCount: 2, pageSizes: [{ width: 612, height: 792 }], fileSize: 10 };

let stores: Awaited<ReturnType<typeof loadStores>>;
beforeEach(async () => {
  stores = await loadStores();
});

describe('useDocStore', () => {
  it('counts scroll requests so the same page scrolls twice', () => {
    const { docs } = stores;
    docs.getState().initDoc('t', NEW_DOC);
    docs.getState().requestScroll('t', 3);
    docs.getState().requestScroll('t', 3);
    expect(docs.getState().docs.t!.scrollRequest).toEqual({ page: 3, nonce: 2 });
  });

  it('keeps the custom scale across fit modes', () => {
    const { docs } = stores;
    docs.getState().initDoc('t', NEW_DOC);
    docs.getState().setZoom('t', 'custom', 1.5);
    docs.getState().setZoom('t', 'fitWidth');
    expect(docs.getState().docs.t).toMatchObject({ zoomMode: 'fitWidth', customScale: 1.5 });
    docs.getState().setZoom('t', 'custom');
    expect(docs.getState().docs.t).toMatchObject({ zoomMode: 'custom', customScale: 1.5 });
  });

  it('leaves the map alone for a tab without an entry, but still marks it dirty on a form value', async () => {
    const { docs, app } = stores;
    app.getState().addTab({ id: 't', path: '', name: 'a.pdf', loading: false });
    const before = docs.getState().docs;
    docs.getState().patchDoc('t', { busy: true });
    docs.getState().setZoom('t', 'custom', 2);
    docs.getState().requestScroll('t', 1);
    docs.getState().patchSearch('t', { open: true });
    docs.getState().setFormValue('t', 'name', 'x');
    docs.getState().removeDoc('t');
    expect(docs.getState().docs).toBe(before);
    await settle();
    expect(app.getState().tabs[0]!.dirty).toBe(true);
  });

  it('seeds a form value without marking the tab dirty', async () => {
    const { docs, app } = stores;
    app.getState().addTab({ id: 't', path: '/a.pdf', name: 'a.pdf', loading: false });
    docs.getState().initDoc('t', NEW_DOC);
    docs.getState().setFormValue('t', 'agree', true, false);
    docs.getState().setFormValue('t', '__proto__', 'kept as a field');
    await settle();
    expect(docs.getState().docs.t!.formValues).toEqual({
      agree: true,
      ['__proto__']: 'kept as a field',
    });
    expect(Object.keys(docs.getState().docs.t!.formValues)).toEqual(['agree', '__proto__']);
  });

  it('starts a replaced document over: search, selection, values and counters', () => {
    const { docs } = stores;
    docs.getState().initDoc('t', NEW_DOC);
    docs.getState().patchDoc('t', { version: 4, selectedPages: [1], currentPage: 2 });
    docs.getState().patchSearch('t', { open: true, query: 'roof' });
    docs.getState().setFormValue('t', 'a', 'b', false);
    docs.getState().initDoc('t', { ...NEW_DOC, pageCount: 5 });
    expect(docs.getState().docs.t).toMatchObject({
      pageCount: 5,
      version: 0,
      selectedPages: [],
      currentPage: 1,
      zoomMode: 'fitPage',
      formValues: {},
      search: { open: false, query: '', matchesPerPage: [], totalMatches: 0, currentMatch: -1 },
    });
  });
});
