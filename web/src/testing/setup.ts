// Node has no web workers: every test file's writer runs in-process. The stand-in loads with the first write, so
// files that never write skip the PDF libraries.

import { vi } from 'vitest';

vi.mock('../document/writer/spawn', async () => {
  const { InlineWriterWorker } = await import('./inlineWriter');
  return { spawnWriter: () => new InlineWriterWorker() as unknown as Worker };
});

vi.mock('../ai/requestBodySpawn', async () => {
  const { InlineRequestBodyWorker } = await import('./inlineRequestBody');
  return { spawnRequestBodyWorker: () => new InlineRequestBodyWorker() as unknown as Worker };
});
