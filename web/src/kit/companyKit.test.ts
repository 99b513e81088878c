import { beforeEach, describe, expect, it, vi } from 'vitest';
import { dataUrlOf, PNG_4X2, pngHeader } from '../images/fixtures';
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
  // Headers that declare 60 × 40 pixels, as the kit's import requires.
  const PNG = [...pngHeader(60, 40)];
  const JPEG = [0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0, 40, 0, 60];
  const image = (head: number[], size: number) => {
    const bytes = new Uint8Array(size);
    bytes.set(head);
    return bytes;
  };
  it.each([
    ['a PNG', image(PNG, 64), 'data:image/png;base64,'],
    ['a JPEG', image(JPEG, 64), 'data:image/jpeg;base64,'],
    ['a JPEG of exactly the limit', image(JPEG, 2 * 1024 * 1024), 'data:image/jpeg;base64,'],
  ])('types %s by its bytes', async (_name, bytes, prefix) => {
    const { logoDataUrl, isImageDataUrl } = await freshKitModule();
    const url = logoDataUrl(bytes);
    expect(url.slice(0, prefix.length)).toBe(prefix);
    // What every seat that imports the kit checks.
    expect(isImageDataUrl(url)).toBe(true);
  });

  it.each([
    ['one byte over the limit', image(JPEG, 2 * 1024 * 1024 + 1), 'under 2 MB'],
    ['not an image', new TextEncoder().encode('GIF89a....'), 'not a PNG or JPEG'],
    // Every seat importing the kit refuses a picture that does not declare its size.
    ['a JPEG without a frame header', image([0xff, 0xd8, 0xff], 64), 'does not say its size'],
  ])('refuses %s', async (_name, bytes, reason) => {
    const { logoDataUrl } = await freshKitModule();
    expect(() => logoDataUrl(bytes)).toThrow(reason);
  });

  it('refuses a small file of too many pixels before anything decodes it', async () => {
    const { logoDataUrl } = await freshKitModule();
    expect(() => logoDataUrl(pngHeader(16000, 16000))).toThrow(
      'the image is 16000 × 16000 pixels; at most 4000 a side can be kept',
    );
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
    const png = dataUrlOf(PNG_4X2, 'png');
    const stamp = { id: 's1', name: 'Approved', dataUrl: png, width: 40, height: 20 };
    await applyKitContents(
      checkKitContents({ kit: { companyName: 7 }, presets: { broken: true }, stamps: [stamp] }),
    );
    expect(kitSync().companyName).toBe('Mine');
    expect(saved(ipc)).toEqual({ stamps: [stamp] });
    expect(reload).toHaveBeenCalledOnce();
  });
});
