import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';

describe('the PDF engine in the real window', () => {
  let app;
  before(async () => {
    app = await RunningApp.start();
  });
  after(async () => {
    await app?.stop();
  });

  it('serves the image decoders that pdf.js compiles, under the policy', async () => {
    const compiled = await app.session.executeAsync(
      `const done = arguments[0];
       Promise.all(['openjpeg.wasm', 'jbig2.wasm', 'qcms_bg.wasm'].map((name) =>
         fetch('/pdfjs/' + name).then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes))))
         .then((modules) => done(modules.length), (error) => done(String(error)));`,
    );
    assert.equal(compiled, 3);
  });
});
