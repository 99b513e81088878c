import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { useAppStore } from '../stores/appStore';
import { checkForUpdates, DOWNLOADING_TOAST, UP_TO_DATE_TOAST } from './checkForUpdates';

const OFFER = {
  version: '1.0.7',
  currentVersion: '1.0.6',
  body: 'Faster plans',
  date: 'x',
  rawJson: {},
};

interface Host {
  offer?: typeof OFFER | null;
  answers?: boolean[];
  fail?: Partial<Record<string, string>>;
}

function host({ offer = OFFER, answers = [], fail = {} }: Host) {
  const replies = [...answers];
  return fakeIpc((command): IpcReply | undefined => {
    const error = fail[command];
    if (error) return { error };
    if (command === 'plugin:updater|check') return { json: offer };
    if (command === 'plugin:dialog|message') return { json: replies.shift() ?? false };
    return undefined;
  });
}

describe('checkForUpdates', () => {
  beforeEach(() => {
    vi.restoreAllMocks();
    useAppStore.setState({ toast: null });
  });

  it.each([
    [true, null],
    [false, UP_TO_DATE_TOAST],
  ])('without an offer (silent %s) shows %s', async (silent, toast) => {
    const ipc = host({ offer: null });
    await checkForUpdates(silent);
    expect(ipc.commands()).toEqual(['plugin:updater|check']);
    expect(useAppStore.getState().toast).toBe(toast);
  });

  it('offers, installs and restarts after two Yes answers', async () => {
    const ipc = host({ answers: [true, true] });
    await checkForUpdates();
    expect(ipc.commands()).toEqual([
      'plugin:updater|check',
      'plugin:dialog|message',
      'plugin:updater|download_and_install',
      'plugin:dialog|message',
      'plugin:process|restart',
    ]);
    expect(ipc.calls[1]!.args).toMatchObject({
      title: 'Update available',
      kind: 'info',
      message:
        'Korvenast 1.0.7 is available (you have 1.0.6).\n\nFaster plans\n\nDownload and install now?',
    });
    expect(ipc.calls[3]!.args).toMatchObject({
      title: 'Update ready',
      message: 'The update is installed. Restart Korvenast to finish?',
    });
    expect(useAppStore.getState().toast).toBe(DOWNLOADING_TOAST);
  });

  it.each([
    [[false], ['plugin:updater|check', 'plugin:dialog|message']],
    [
      [true, false],
      [
        'plugin:updater|check',
        'plugin:dialog|message',
        'plugin:updater|download_and_install',
        'plugin:dialog|message',
      ],
    ],
  ])('stops where the user says No (%o)', async (answers, commands) => {
    const ipc = host({ answers });
    await checkForUpdates();
    expect(ipc.commands()).toEqual(commands);
  });

  it.each([
    [true, null],
    [false, "Update check failed: The update's signature is not valid: bad"],
  ])('a refused package (silent %s) shows %s and never asks to restart', async (silent, toast) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const ipc = host({
      answers: [true, true],
      fail: { 'plugin:updater|download_and_install': "The update's signature is not valid: bad" },
    });
    await checkForUpdates(silent);
    expect(ipc.commands().filter((c) => c === 'plugin:dialog|message')).toHaveLength(1);
    expect(useAppStore.getState().toast).toBe(toast ?? DOWNLOADING_TOAST);
    expect(warn).toHaveBeenCalledTimes(silent ? 1 : 0);
  });
});
