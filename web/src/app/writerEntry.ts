// The writer worker's entry, a module worker from the page's own origin, so it
// shares the page's chunks (pdf-lib, fontkit) and its policy.

import { setWriterEntry } from '../document/writer/spawn';

setWriterEntry(
  () =>
    new Worker(new URL('./writer.worker.ts', import.meta.url), {
      type: 'module',
      name: 'pdf writer',
    }),
);
