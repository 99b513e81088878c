// How every saved PDF is read and serialised: object streams (pdf-lib does not
// write them unless asked), no appearance redrawn for fields nobody touched, and
// no pause every few objects. Those pauses are timers, which a worker's nested
// timers stretch to 4 ms each: on a large set they added up to most of a write,
// and the writer runs off the page's thread, where nothing needs the turns.

import { ParseSpeeds } from '@cantoo/pdf-lib';

export const SAVE_OPTIONS = {
  useObjectStreams: true,
  updateFieldAppearances: false,
  objectsPerTick: Infinity,
} as const;

export const LOAD_OPTIONS = { updateMetadata: false, parseSpeed: ParseSpeeds.Fastest } as const;
