// A loopback stand-in of the AI provider: each request's last text block is recorded and answered, as one
// streamed text block, with what `answerFor` gives for it.

import { createServer } from 'node:http';

// `answerFor(words, count)` gets the request's last text and how many requests came so far, this one included.
export function startProvider(answerFor) {
  const provider = { requests: [] };
  const sse = (event) => `event: ${event.type}\ndata: ${JSON.stringify(event)}\n\n`;
  provider.server = createServer((req, res) => {
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      const body = JSON.parse(raw);
      const blocks = body.messages[0].content;
      const words = blocks.filter((b) => b.type === 'text').at(-1).text;
      provider.requests.push({ words, blocks, maxTokens: body.max_tokens });
      const answer = answerFor(words, provider.requests.length);
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      for (const event of [
        { type: 'message_start', message: { usage: { input_tokens: 10 } } },
        { type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } },
        { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: answer } },
        { type: 'message_delta', delta: { stop_reason: 'end_turn' }, usage: { output_tokens: 5 } },
        { type: 'message_stop' },
      ]) {
        res.write(sse(event));
      }
      res.end();
    });
  });
  return new Promise((resolve) =>
    provider.server.listen(0, '127.0.0.1', () => {
      provider.base = `http://127.0.0.1:${provider.server.address().port}`;
      resolve(provider);
    }),
  );
}
