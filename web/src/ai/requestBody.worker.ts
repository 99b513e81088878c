// The assistant's request bodies, made off the page's thread.

import { bodyWork, type BodyTask } from './requestBodyWork';

self.onmessage = ({ data }: MessageEvent<BodyTask>) => {
  (self as unknown as Worker).postMessage(bodyWork(data));
};
