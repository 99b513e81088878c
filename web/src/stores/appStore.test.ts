import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, settle, type IpcReply } from '../native/fakeIpc';
import type { Tab } from './types';

// Each test gets fresh stores (and a fresh record of unreadable keys).
async function loadStores() {
  vi.resetModules();
  const [{ useAppStore }, { useWizardStore }] = await Promise.all([
    import('./appStore'),
    import('./wizardStore'),
  ]);
  return { app: useAppStore, wizard: useWizardStore };
}

const tab = (id: string): Tab => ({
  id,
  path: `/jobs/${id}.pdf`,
  name: `${id}.pdf`,
  loading: false,
});

/** A host whose application data lives in a map of JSON texts. */
function appDataHost(stored: Record<string, string> = {}) {
  const ipc = fakeIpc((command, args): IpcReply | undefined => {
    const { key, json } = args as { key: string; json?: string };
    if (command === 'load_app_data') return { json: stored[key] ?? 'null' };
    if (command === 'save_app_data') stored[key] = json!;
    return undefined;
  });
  return { ipc, stored };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('tabs and panes', () => {
  type Panes = { tabs: string[]; active: string | null; left: string | null; split: string | null };

  async function panesAfter(steps: (app: Awaited<ReturnType<typeof loadStores>>['app']) => void) {
    fakeIpc();
    const { app } = await loadStores();
    steps(app);
    const s = app.getState();
    return {
      tabs: s.tabs.map((t) => t.id),
      active: s.activeTabId,
      left: s.leftTabId,
      split: s.splitTabId,
    } satisfies Panes;
  }

  it.each<[string, (app: Awaited<ReturnType<typeof loadStores>>['app']) => void, Panes]>([
    [
      'closing the only tab empties every pane',
      (app) => {
        app.getState().addTab(tab('a'));
        app.getState().closeTab('a');
      },
      { tabs: [], active: null, left: null, split: null },
    ],
    [
      'closing the left tab moves its right neighbour from the right pane and ends the split',
      (app) => {
        ['a', 'b'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().setActiveTab('a');
        app.getState().toggleSplitView();
        app.getState().closeTab('a');
      },
      { tabs: ['b'], active: 'b', left: 'b', split: null },
    ],
    [
      'closing the active right tab ends the split and activates the left tab',
      (app) => {
        ['a', 'b', 'c'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().toggleSplitView();
        app.getState().focusPane('right');
        app.getState().closeTab('a');
      },
      { tabs: ['b', 'c'], active: 'c', left: 'c', split: null },
    ],
    [
      'a document opened while the right pane has the focus goes into the right pane',
      (app) => {
        ['a', 'b'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().toggleSplitView();
        app.getState().focusPane('right');
        app.getState().addTab(tab('c'));
      },
      { tabs: ['a', 'b', 'c'], active: 'c', left: 'b', split: 'c' },
    ],
    [
      'a document opened while the left pane has the focus goes into the left pane',
      (app) => {
        ['a', 'b'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().toggleSplitView();
        app.getState().addTab(tab('c'));
      },
      { tabs: ['a', 'b', 'c'], active: 'c', left: 'c', split: 'a' },
    ],
    [
      'split view with one tab changes nothing',
      (app) => {
        app.getState().addTab(tab('a'));
        app.getState().toggleSplitView();
      },
      { tabs: ['a'], active: 'a', left: 'a', split: null },
    ],
    [
      'split view puts the first other tab on the right and keeps the focus',
      (app) => {
        ['a', 'b', 'c'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().setActiveTab('a');
        app.getState().toggleSplitView();
      },
      { tabs: ['a', 'b', 'c'], active: 'a', left: 'a', split: 'b' },
    ],
    [
      'the next tab wraps round',
      (app) => {
        ['a', 'b', 'c'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().activateNextTab(1);
      },
      { tabs: ['a', 'b', 'c'], active: 'a', left: 'a', split: null },
    ],
    [
      'reordering clamps the index; an unknown id changes nothing',
      (app) => {
        ['a', 'b', 'c'].forEach((id) => app.getState().addTab(tab(id)));
        app.getState().reorderTabs('a', 99);
        app.getState().reorderTabs('nope', 0);
      },
      { tabs: ['b', 'c', 'a'], active: 'c', left: 'c', split: null },
    ],
  ])('%s', async (_, steps, panes) => {
    expect(await panesAfter(steps)).toEqual(panes);
  });

  it('updates only the tab with the id, and ignores an unknown id', async () => {
    fakeIpc();
    const { app } = await loadStores();
    app.getState().addTab(tab('a'));
    app.getState().addTab(tab('b'));
    const before = app.getState().tabs;
    app.getState().updateTab('zzz', { dirty: true });
    expect(app.getState().tabs).toBe(before);
    app.getState().updateTab('b', { dirty: true, name: 'B.pdf' });
    expect(app.getState().tabs).toEqual([tab('a'), { ...tab('b'), dirty: true, name: 'B.pdf' }]);
    expect(app.getState().tabs[0]).toBe(before[0]);
  });
});

describe('settings', () => {
  it.each<[number, boolean, number, boolean]>([
    [50, false, 120, false],
    [500, true, 340, true],
    [200, true, 200, true],
  ])('setSidebarWidth(%s, persist %s) gives %s', async (width, persist, result, written) => {
    const { stored } = appDataHost();
    const { app } = await loadStores();
    app.getState().setSidebarWidth(width, persist);
    await settle();
    expect(app.getState().sidebarWidth).toBe(result);
    expect('settings' in stored).toBe(written);
  });

  it('writes the whole settings record after each change, never "select" as hidden', async () => {
    const { stored } = appDataHost();
    const { app } = await loadStores();
    app.getState().setHiddenTools(['ink', 'select', 'crop']);
    app.getState().toggleSection('Shapes & notes');
    app.getState().toggleSection('Text markup');
    app.getState().toggleSection('Shapes & notes');
    await settle();
    expect(JSON.parse(stored.settings!)).toEqual({
      theme: 'dark',
      sidebarOpen: true,
      sidebarWidth: 168,
      markupOpen: true,
      hiddenTools: ['ink', 'crop'],
      collapsedSections: ['Text markup'],
      gridVisible: false,
      gridSnap: true,
      highlightFields: true,
    });
  });

  it('loads stored fields, takes defaults for missing or mistyped ones, and leaves the width unclamped', async () => {
    appDataHost({
      settings: '{"theme":"light","sidebarWidth":900,"hiddenTools":"ink","gridVisible":"yes"}',
      recents: '[{"path":"/a.pdf","name":"a.pdf","openedAt":5},{"path":3},"junk"]',
      tour: '{"done":true}',
    });
    const { app } = await loadStores();
    await app.getState().hydrate();
    const s = app.getState();
    expect([s.theme, s.sidebarWidth, s.hiddenTools, s.gridVisible, s.gridSnap]).toEqual([
      'light',
      900,
      [],
      false,
      true,
    ]);
    expect(s.recents).toEqual([{ path: '/a.pdf', name: 'a.pdf', openedAt: 5 }]);
    expect(s.tourDone).toBe(true);
  });

  it('keeps an unreadable settings file rather than writing defaults over it', async () => {
    const { stored } = appDataHost({ settings: '{"theme": "li' });
    const { app } = await loadStores();
    await app.getState().hydrate();
    expect(app.getState().theme).toBe('dark');
    expect(app.getState().tourDone).toBe(false);
    app.getState().setTheme('light');
    await settle();
    expect(app.getState().theme).toBe('light');
    expect(stored.settings).toBe('{"theme": "li');
  });
});

describe('recent files', () => {
  it('moves a reopened path to the front and keeps at most 15, paths compared exactly', async () => {
    const { stored } = appDataHost();
    const { app } = await loadStores();
    for (let i = 1; i <= 15; i++) {
      app.getState().addRecent({ path: `/p/${i}.pdf`, name: `${i}.pdf`, openedAt: i });
    }
    app.getState().addRecent({ path: '/p/3.pdf', name: 'three.pdf', openedAt: 100 });
    app.getState().addRecent({ path: '/p/3.PDF', name: '3.PDF', openedAt: 101 });
    await settle();
    const recents = app.getState().recents;
    expect(recents).toHaveLength(15);
    expect(recents.slice(0, 3)).toEqual([
      { path: '/p/3.PDF', name: '3.PDF', openedAt: 101 },
      { path: '/p/3.pdf', name: 'three.pdf', openedAt: 100 },
      { path: '/p/15.pdf', name: '15.pdf', openedAt: 15 },
    ]);
    // The oldest went when the 16th distinct path came.
    expect(recents.map((r) => r.path)).not.toContain('/p/1.pdf');
    expect(JSON.parse(stored.recents!)).toEqual(recents);
  });
});

describe('password requests', () => {
  it('asks each waiting open in turn, first in first out', async () => {
    fakeIpc();
    const { app } = await loadStores();
    const first = app.getState().promptPassword('a.pdf');
    const second = app.getState().promptPassword('b.pdf');
    const third = app.getState().promptPassword('c.pdf');
    expect(app.getState().passwordPrompt?.fileName).toBe('a.pdf');

    app.getState().resolvePasswordPrompt('secret-a');
    expect(app.getState().passwordPrompt?.fileName).toBe('b.pdf');
    app.getState().resolvePasswordPrompt(null);
    expect(app.getState().passwordPrompt?.fileName).toBe('c.pdf');
    app.getState().resolvePasswordPrompt('secret-c');

    await expect(Promise.all([first, second, third])).resolves.toEqual([
      'secret-a',
      null,
      'secret-c',
    ]);
    expect(app.getState().passwordPrompt).toBeNull();
    // With nothing pending only the field is cleared.
    app.getState().resolvePasswordPrompt('stray');
    expect(app.getState().passwordPrompt).toBeNull();
  });
});

describe('toast', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('gives a new toast its full 4 s', async () => {
    vi.useFakeTimers();
    fakeIpc();
    const { app } = await loadStores();
    app.getState().showToast('first');
    vi.advanceTimersByTime(3000);
    app.getState().showToast('second');
    vi.advanceTimersByTime(3999);
    expect(app.getState().toast).toBe('second');
    vi.advanceTimersByTime(1);
    expect(app.getState().toast).toBeNull();
  });
});

describe('dialog requests and flags', () => {
  it('closing Merge empties its list; opening keeps it; files are added once each', async () => {
    fakeIpc();
    const { app } = await loadStores();
    app.getState().addMergeFiles(['/a.pdf', '/b.pdf', '/a.pdf']);
    app.getState().addMergeFiles(['/b.pdf', '/c.pdf', '/A.pdf']);
    app.getState().setMergeOpen(true);
    expect(app.getState().mergeFiles).toEqual(['/a.pdf', '/b.pdf', '/c.pdf', '/A.pdf']);
    app.getState().setMergeOpen(false);
    expect(app.getState().mergeFiles).toEqual([]);
  });

  it('starts and ends the tour, storing it as done', async () => {
    const { stored } = appDataHost();
    const { app } = await loadStores();
    app.getState().setHelpOpen(true);
    app.getState().startTour();
    expect([app.getState().tourOpen, app.getState().helpOpen]).toEqual([true, false]);
    app.getState().endTour();
    await settle();
    expect([app.getState().tourOpen, app.getState().tourDone]).toEqual([false, true]);
    expect(stored.tour).toBe('{"done":true}');
  });

  it.each<[string, IpcReply, string | null]>([
    ['a found program', { json: '/usr/bin/gs' }, '/usr/bin/gs'],
    ['none', { json: null }, null],
    ['a failure', { error: 'boom' }, null],
  ])('detectGhostscript stores %s', async (_, reply, path) => {
    fakeIpc(() => reply);
    const { app } = await loadStores();
    await app.getState().detectGhostscript();
    expect(app.getState().gsPath).toBe(path);
  });
});

describe('first-run wizard', () => {
  it.each<[string, Record<string, string>, boolean]>([
    ['a completed wizard', { wizard: '{"done":true}' }, true],
    ['no record', {}, false],
  ])('loads %s', async (_, stored, done) => {
    appDataHost(stored);
    const { wizard } = await loadStores();
    expect(wizard.getState().hydrated).toBe(false);
    await wizard.getState().hydrate();
    expect([wizard.getState().hydrated, wizard.getState().wizardDone]).toEqual([true, done]);
  });

  it('stores completion', async () => {
    const { stored } = appDataHost();
    const { wizard } = await loadStores();
    wizard.getState().setWizardOpen(true);
    wizard.getState().completeWizard();
    await settle();
    expect([wizard.getState().wizardDone, wizard.getState().wizardOpen]).toEqual([true, false]);
    expect(stored.wizard).toBe('{"done":true}');
  });
});

describe('a damaged first-run record', () => {
  it.each(['wizard', 'tour'] as const)(
    'is replaced when the %s ends, so it does not come back at every start',
    async (key) => {
      const { stored } = appDataHost({ [key]: '{"done": tru' });
      const { app, wizard } = await loadStores();
      await Promise.all([app.getState().hydrate(), wizard.getState().hydrate()]);
      if (key === 'wizard') wizard.getState().completeWizard();
      else app.getState().endTour();
      await settle();
      expect(stored[key]).toBe('{"done":true}');
    },
  );
});
