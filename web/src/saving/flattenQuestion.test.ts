import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { confirmAndFlatten } from './flattenQuestion';

const note = (id: string) =>
  ({ id, page: 1, color: '#e5484d', opacity: 1, type: 'note', x: 0, y: 0, text: '' }) as const;

function openTab(markups: number) {
  useAppStore.setState({ tabs: [{ id: 't', path: '/d/a.pdf', name: 'a.pdf', loading: false }] });
  useAnnotStore.getState().setAll(
    't',
    Array.from({ length: markups }, (_, i) => note(`a-${i}`)),
  );
}

afterEach(() => vi.unstubAllGlobals());

describe('confirmAndFlatten', () => {
  it('asks nothing without markups and goes straight to the save dialog', async () => {
    const ipc = fakeIpc();
    openTab(0);
    await confirmAndFlatten('t');
    expect(ipc.calls.map((c) => c.command)).toEqual(['plugin:dialog|save']);
  });

  it.each([
    [1, 'Permanently burn 1 markup into'],
    [3, 'Permanently burn 3 markups into'],
  ])('with %i markup(s) asks "%s" and stops on No', async (count, text) => {
    const ipc = fakeIpc(() => ({ json: false }));
    openTab(count);
    await confirmAndFlatten('t');
    expect(ipc.calls).toHaveLength(1);
    expect(ipc.calls[0]).toMatchObject({
      command: 'plugin:dialog|message',
      args: { title: 'Flatten & Save As', kind: 'warning', buttons: 'YesNo' },
    });
    expect((ipc.calls[0]!.args as { message: string }).message).toContain(text);
  });
});
