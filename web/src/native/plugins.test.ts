// The host matches command names and argument keys exactly: one wrong letter
// is a failed call at run time.

import { describe, expect, it } from 'vitest';
import { fakeIpc } from './fakeIpc';
import {
  appVersion,
  ask,
  createWebviewWindow,
  message,
  openDialog,
  openUrl,
  revealItemInDir,
  saveDialog,
} from './index';

describe('plug-in commands', () => {
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ['appVersion', () => appVersion(), 'plugin:app|version', {}],
    [
      'openDialog',
      () => openDialog({ multiple: true, filters: [{ name: 'PDF', extensions: ['pdf'] }] }),
      'plugin:dialog|open',
      { multiple: true, filters: [{ name: 'PDF', extensions: ['pdf'] }] },
    ],
    [
      'saveDialog',
      () => saveDialog({ defaultPath: 'a.pdf' }),
      'plugin:dialog|save',
      { defaultPath: 'a.pdf' },
    ],
    [
      'message',
      () => message('Saved.', { title: 'Korvenast', kind: 'info' }),
      'plugin:dialog|message',
      { title: 'Korvenast', kind: 'info', message: 'Saved.' },
    ],
    [
      'ask',
      () => ask('Open this link?', { title: 'Korvenast' }),
      'plugin:dialog|message',
      { title: 'Korvenast', message: 'Open this link?', buttons: 'YesNo' },
    ],
    [
      'openUrl',
      () => openUrl('https://example.com'),
      'plugin:opener|open_url',
      { url: 'https://example.com' },
    ],
    [
      'revealItemInDir',
      () => revealItemInDir('/jobs/a.pdf'),
      'plugin:opener|reveal_item_in_dir',
      { path: '/jobs/a.pdf' },
    ],
    [
      'createWebviewWindow',
      () =>
        createWebviewWindow({
          label: 'doc-1',
          url: '/?handoff=abc',
          title: 'a.pdf',
          width: 1200,
          height: 850,
          minWidth: 900,
          minHeight: 600,
          x: 0,
          y: 40,
        }),
      'plugin:webview|create_webview_window',
      {
        label: 'doc-1',
        url: '/?handoff=abc',
        title: 'a.pdf',
        width: 1200,
        height: 850,
        minWidth: 900,
        minHeight: 600,
        x: 0,
        y: 40,
      },
    ],
  ])('%s sends its command and arguments', async (_, call, command, args) => {
    const ipc = fakeIpc();
    await call();
    expect(ipc.calls.map((sent) => [sent.command, sent.args])).toEqual([[command, args]]);
  });
});
