import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import {
  deleteUserTemplate,
  listBuiltInTemplates,
  listUserTemplates,
  userTemplateFileName,
} from './library';
import { librarySections } from './TemplateLibraryDialog';

const builtIn = [
  { file: 'a.pdf', name: 'A', category: 'Field Reports', path: '/res/a.pdf' },
  { file: 'b.pdf', name: 'B', category: 'Scheduling', path: '/res/b.pdf' },
  { file: 'c.pdf', name: 'C', category: 'Field Reports', path: '/res/c.pdf' },
];

function host(stored: unknown, { folder = true, deleting = true } = {}) {
  return fakeIpc((command): IpcReply | undefined => {
    if (command === 'list_templates') return { json: builtIn };
    if (command === 'user_templates_dir')
      return folder ? { json: '/data/templates' } : { error: 'no app data dir: none' };
    if (command === 'load_app_data') return { json: JSON.stringify(stored) };
    if (command === 'delete_user_template' && !deleting) return { error: 'Permission denied' };
    return undefined;
  });
}

const savedList = (ipc: ReturnType<typeof fakeIpc>) =>
  ipc.calls
    .filter((call) => call.command === 'save_app_data')
    .map((call) => JSON.parse((call.args as { json: string }).json) as unknown);

describe('the template lists', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  it('puts My Templates first, with paths inside the user folder, leaving out entries that leave it', async () => {
    host({
      templates: [
        { file: 'Plan-k1.pdf', name: 'Plan?' },
        { file: '../../.bashrc', name: 'escape' },
        { file: 'C:evil.pdf', name: 'drive' },
        { file: 7, name: 'number' },
      ],
    });
    const user = await listUserTemplates();
    expect(user).toEqual([
      {
        file: 'Plan-k1.pdf',
        name: 'Plan?',
        category: 'My Templates',
        path: '/data/templates/Plan-k1.pdf',
      },
    ]);
    expect(
      librarySections(user, await listBuiltInTemplates()).map((section) => section.title),
    ).toEqual(['My Templates', 'Field Reports', 'Scheduling']);
    expect(librarySections([], builtIn)[0]?.templates.map((t) => t.file)).toEqual([
      'a.pdf',
      'c.pdf',
    ]);
  });

  it('shows no user templates without a folder, and keeps the stored list', async () => {
    const ipc = host({ templates: [{ file: 'x.pdf', name: 'X' }] }, { folder: false });
    expect(await listUserTemplates()).toEqual([]);
    expect(savedList(ipc)).toEqual([]);
  });

  it('drops the entry even when its file could not be deleted', async () => {
    const ipc = host(
      {
        templates: [
          { file: 'x.pdf', name: 'X' },
          { file: 'y.pdf', name: 'Y' },
        ],
      },
      { deleting: false },
    );
    await deleteUserTemplate('x.pdf');
    expect(savedList(ipc)).toEqual([{ templates: [{ file: 'y.pdf', name: 'Y' }] }]);
  });

  it.each([
    ['Plan?.pdf', 'Plan.pdf-'],
    ['a/b\\c:d*e"f<g>h|i', 'abcdefghi-'],
    ['..', '..-'],
  ])('names the file of %j inside the folder', (name, start) => {
    const file = userTemplateFileName(name, 36 ** 3);
    expect(file).toBe(`${start}1000.pdf`);
    expect(file).not.toMatch(/[/\\]/);
  });
});
