import { describe, expect, it } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { WINDOWS_FONT_FILES } from './fontTable';
import { PLATFORM_FONT_FILES, readPlatformFont } from './platformFonts';

describe('readPlatformFont', () => {
  it('reads the Debian stand-in of a Windows file through the host', async () => {
    const ipc = fakeIpc(() => ({ bytes: new Uint8Array([0, 1, 0, 0]) }));
    await expect(readPlatformFont('arialbd.ttf')).resolves.toEqual(new Uint8Array([0, 1, 0, 0]));
    expect(ipc.calls.map((c) => c.args)).toEqual([
      { path: '/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf' },
    ]);
  });

  it.each(['tahoma.ttf', 'constructor', '../../etc/passwd'])(
    'refuses %j without asking the host',
    async (name) => {
      const ipc = fakeIpc();
      await expect(readPlatformFont(name)).rejects.toThrow(`No font stands in for ${name}`);
      expect(ipc.calls).toEqual([]);
    },
  );

  it('has a stand-in for every Windows file of the font table', () => {
    const files = Object.values(WINDOWS_FONT_FILES).flat();
    expect(files.filter((file) => !Object.hasOwn(PLATFORM_FONT_FILES, file))).toEqual([]);
  });
});
