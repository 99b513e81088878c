// One image codec worker: it serves the port the page hands it.

import { offscreenCodec } from './offscreenCodec';
import { serveCodec } from './portCodec';

self.onmessage = ({ data }: MessageEvent<MessagePort>) => serveCodec(data, offscreenCodec);
