/// <reference types="node" />
// The font loader of this platform for tests: the installed Debian fonts,
// read from disk as the host reads them for the page.

import { readFileSync } from 'node:fs';
import { PLATFORM_FONT_FILES } from '../fonts/platformFonts';

export function readInstalledFont(file: string): Promise<Uint8Array> {
  if (!Object.hasOwn(PLATFORM_FONT_FILES, file)) {
    return Promise.reject(new Error(`No font stands in for ${file}`));
  }
  return Promise.resolve(new Uint8Array(readFileSync(PLATFORM_FONT_FILES[file]!)));
}
