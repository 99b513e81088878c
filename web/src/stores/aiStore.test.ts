import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { FORMER_GATEWAY_URL, DEFAULT_GATEWAY_URL, useAiStore } from './aiStore';

function storedSettings(stored: unknown) {
  return fakeIpc((command) =>
    command === 'load_app_data' ? { json: JSON.stringify(stored) } : undefined,
  );
}

const saves = (ipc: ReturnType<typeof fakeIpc>) =>
  ipc.calls
    .filter((call) => call.command === 'save_app_data')
    .map((call) => JSON.parse((call.args as { json: string }).json) as Record<string, unknown>);

beforeEach(() => useAiStore.setState(useAiStore.getInitialState(), true));
afterEach(() => vi.unstubAllGlobals());

describe('hydrate', () => {
  it('keeps the stored width and unknown fields but resets model, budget, mode and sign-in', async () => {
    const ipc = storedSettings({
      model: 'other-model',
      maxTokens: 1000,
      visualMode: false,
      panelWidth: 500,
      authMode: 'company',
      signedInAs: { name: 'Dana' },
      gatewayUrl: 'https://gw.example.com',
      futureField: 3,
    });
    await useAiStore.getState().hydrate();
    expect(useAiStore.getState().settings).toEqual({
      model: 'claude-sonnet-5',
      maxTokens: 16384,
      visualMode: true,
      panelWidth: 500,
      authMode: 'apiKey',
      gatewayUrl: 'https://gw.example.com',
      signedInAs: null,
      futureField: 3,
    });
    expect(saves(ipc)).toEqual([]);
  });

  it.each([
    [{ gatewayUrl: FORMER_GATEWAY_URL }, DEFAULT_GATEWAY_URL, 360],
    [{ panelWidth: 'wide', gatewayUrl: 7 }, DEFAULT_GATEWAY_URL, 360],
    [null, DEFAULT_GATEWAY_URL, 360],
  ])('reads %j with gateway %s and width %i', async (stored, gatewayUrl, panelWidth) => {
    const ipc = storedSettings(stored);
    await useAiStore.getState().hydrate();
    expect(useAiStore.getState().settings).toMatchObject({ gatewayUrl, panelWidth });
    expect(saves(ipc)).toEqual([]);
  });
});

describe('actions', () => {
  it('clamps the panel width and writes it only when asked', async () => {
    const ipc = fakeIpc();
    const ai = useAiStore.getState();
    ai.setPanelWidth(200);
    expect(useAiStore.getState().settings.panelWidth).toBe(300);
    ai.setPanelWidth(1000, true);
    await vi.waitFor(() => expect(saves(ipc)).toHaveLength(1));
    expect(saves(ipc)[0]).toMatchObject({ panelWidth: 640, model: 'claude-sonnet-5' });
  });

  it('patches only a running answer and drops every entry of a closed tab', () => {
    const ai = useAiStore.getState();
    ai.patchStreaming('t', 'x', '');
    expect(useAiStore.getState().streaming).toEqual({});
    ai.appendMessage('t', { role: 'user', text: 'q' });
    ai.setStreaming('t', { requestId: 'r', text: '', thinking: '' });
    ai.patchStreaming('t', 'ab', 'th');
    ai.setError('t', 'e');
    ai.markChatHydrated('t');
    expect(useAiStore.getState().streaming.t).toEqual({
      requestId: 'r',
      text: 'ab',
      thinking: 'th',
    });
    ai.removeTab('t');
    const { chats, streaming, error, hydratedChats } = useAiStore.getState();
    expect([chats, streaming, error, hydratedChats]).toEqual([{}, {}, {}, {}]);
  });
});
