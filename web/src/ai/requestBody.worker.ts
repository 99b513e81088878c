// The assistant's request bodies, made off the page's thread.

import { bodyWork, type BodyTask } from './requestBodyWork';

self.onmessage = ({ data }: MessageEvent<BodyTask>) => {
  const { reply, transfer } = bodyWork(data);
  (self as unknown as Worker).postMessage(reply, transfer);
};
