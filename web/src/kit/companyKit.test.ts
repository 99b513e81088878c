import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';

// The kit's cache lives for the page; each test gets a fresh module.
async function freshKitModule() {
  vi.resetModules();
  return { ...(await import('./companyKit')), ...(await import('./kitContents')) };
}

describe('the company kit', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  it.each([
    ['nothing stored', null, {}],
    ['not an object', [1, 2], {}],
    [
      'some fields, some of the wrong kind',
      { companyName: 'Harbour Roofing', companyPhone: 5550100, licenseNumbers: ['RC-1', 7] },
      { companyName: 'Harbour Roofing' },
    ],
    [
      'every field',
      {
        companyName: 'A',
        companyAddress: 'B',
        companyPhone: 'C',
        licenseNumbers: ['RC-1', ''],
        authorName: 'D',
        logoDataUrl: 'data:image/png;base64,AA==',
      },
      {
        companyName: 'A',
        companyAddress: 'B',
        companyPhone: 'C',
        licenseNumbers: ['RC-1', ''],
        authorName: 'D',
        logoDataUrl: 'data:image/png;base64,AA==',
      },
    ],
  ])('reads %s over the empty kit', async (_, stored, fields) => {
    const { kitFromRecord, EMPTY_KIT } = await freshKitModule();
    expect(kitFromRecord(stored)).toEqual({ ...EMPTY_KIT, ...fields });
  });

  it('answers the empty kit before loading, then the stored kit without reading again', async () => {
    const ipc = fakeIpc((command) =>
      command === 'load_app_data' ? { json: '{"companyName":"Harbour Roofing"}' } : undefined,
    );
    const { kitSync, loadKit, EMPTY_KIT } = await freshKitModule();
    expect(kitSync()).toEqual(EMPTY_KIT);
    await loadKit();
    await loadKit();
    expect(kitSync().companyName).toBe('Harbour Roofing');
    expect(ipc.commands()).toEqual(['load_app_data']);
  });

  it('keeps a kit saved while the first read is still on its way', async () => {
    let answer: (reply: { json: string }) => void = () => undefined;
    const ipc = fakeIpc((command) =>
      command === 'load_app_data'
        ? new Promise((resolve) => {
            answer = resolve;
          })
        : undefined,
    );
    const { kitSync, loadKit, saveKit, EMPTY_KIT } = await freshKitModule();
    const loading = loadKit();
    await vi.waitFor(() => expect(ipc.commands()).toContain('load_app_data'));
    await saveKit({ ...EMPTY_KIT, companyName: 'Typed' });
    answer({ json: '{"companyName":"Stored"}' });
    expect((await loading).companyName).toBe('Typed');
    expect(kitSync().companyName).toBe('Typed');
    expect(ipc.calls.find((call) => call.command === 'save_app_data')?.args).toEqual({
      key: 'company-kit',
      json: JSON.stringify({ ...EMPTY_KIT, companyName: 'Typed' }),
    });
  });
});

describe('logoDataUrl', () => {
  it.each([
    ['logo.png', 4, 'data:image/png;base64,'],
    ['LOGO.PNG', 4, 'data:image/png;base64,'],
    ['logo.jpeg', 4, 'data:image/jpeg;base64,'],
    ['exactly the limit.jpg', 2 * 1024 * 1024, 'data:image/jpeg;base64,'],
    ['one byte over.jpg', 2 * 1024 * 1024 + 1, null],
  ])('%s of %i bytes', async (path, size, prefix) => {
    const { logoDataUrl } = await freshKitModule();
    const url = logoDataUrl(path, new Uint8Array(size));
    expect(url === null ? null : url.slice(0, prefix?.length)).toBe(prefix);
  });
});

describe('applyKitContents', () => {
  const saved = (ipc: ReturnType<typeof fakeIpc>) =>
    Object.fromEntries(
      ipc.calls
        .filter((call) => call.command === 'save_app_data')
        .map((call) => {
          const { key, json } = call.args as { key: string; json: string };
          return [key, JSON.parse(json) as unknown];
        }),
    );

  it('replaces the details whole, so a kit without a logo removes the logo', async () => {
    const ipc = fakeIpc();
    const { applyKitContents, checkKitContents, saveKit, kitSync, EMPTY_KIT } =
      await freshKitModule();
    await saveKit({ ...EMPTY_KIT, companyPhone: '555', logoDataUrl: 'data:image/png;base64,AA==' });
    await applyKitContents(
      checkKitContents({ kit: { companyName: 'Crew' }, presets: [], stamps: null }),
    );
    expect(kitSync()).toEqual({ ...EMPTY_KIT, companyName: 'Crew' });
    expect(saved(ipc)).toEqual({
      'company-kit': { ...EMPTY_KIT, companyName: 'Crew' },
      'site-presets': [],
    });
  });

  it.each([
    ['keeps the name of the user', 'Sam Ortiz', 'Sam Ortiz'],
    ['fills the name of the user only while it is empty', '', 'Jordan Blake'],
  ])('%s', async (_, own, kept) => {
    fakeIpc();
    const { applyKitContents, checkKitContents, saveKit, kitSync, EMPTY_KIT } =
      await freshKitModule();
    await saveKit({ ...EMPTY_KIT, companyName: 'Old', authorName: own });
    await applyKitContents(
      checkKitContents({
        kit: { companyName: 'Crew', authorName: 'Jordan Blake' },
        presets: null,
        stamps: null,
      }),
    );
    expect(kitSync()).toEqual({ ...EMPTY_KIT, companyName: 'Crew', authorName: kept });
  });

  it('stores nothing of a member left out, then has the libraries reread', async () => {
    const ipc = fakeIpc();
    const {
      applyKitContents,
      checkKitContents,
      saveKit,
      kitSync,
      setKitLibrariesReload,
      EMPTY_KIT,
    } = await freshKitModule();
    const reload = vi.fn(() => {
      // The libraries reread only once everything is stored.
      expect(Object.keys(saved(ipc))).toEqual(['stamps']);
      return Promise.resolve();
    });
    setKitLibrariesReload(reload);
    await saveKit({ ...EMPTY_KIT, companyName: 'Mine' });
    ipc.calls.length = 0;
    const png = 'data:image/png;base64,iVBORw0KGgo=';
    const stamp = { id: 's1', name: 'Approved', dataUrl: png, width: 40, height: 20 };
    await applyKitContents(
      checkKitContents({ kit: { companyName: 7 }, presets: { broken: true }, stamps: [stamp] }),
    );
    expect(kitSync().companyName).toBe('Mine');
    expect(saved(ipc)).toEqual({ stamps: [stamp] });
    expect(reload).toHaveBeenCalledOnce();
  });
});
