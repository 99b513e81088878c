// A small W3C WebDriver client: just the calls the end-to-end tests use.

const ELEMENT = 'element-6066-11e4-a6ca-4d5d1c9a8f4f';

export class WebDriverError extends Error {}

async function request(base, method, path, body, timeoutMs) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const reply = await response.json();
  if (!response.ok) throw new WebDriverError(`${method} ${path}: ${reply.value?.error}: ${reply.value?.message}`);
  return reply.value;
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities, timeoutMs = 30000) {
    const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } }, timeoutMs);
    return new Session(base, value.sessionId);
  }

  call(method, path, body, timeoutMs = 30000) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  title() {
    return this.call('GET', '/title');
  }
  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }
  // The script's last argument is the callback that ends it.
  executeAsync(script, ...args) {
    return this.call('POST', '/execute/async', { script, args });
  }
  async find(css) {
    const value = await this.call('POST', '/element', { using: 'css selector', value: css });
    return value[ELEMENT];
  }
  click(element) {
    return this.call('POST', `/element/${element}/click`, {});
  }
  text(element) {
    return this.call('GET', `/element/${element}/text`);
  }
  // W3C input actions: a list of input sources, each with its ticks.
  async actions(sources) {
    await this.call('POST', '/actions', { actions: sources });
    await this.call('DELETE', '/actions');
  }
  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }
  async waitFor(predicateScript, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      if (await this.execute(predicateScript)) return;
      if (Date.now() > end) throw new WebDriverError(`timed out waiting for: ${predicateScript}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  // Resolves once the page has painted its current state (two animation frames).
  afterPaint() {
    return this.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  }
  delete() {
    return request(this.base, 'DELETE', `/session/${this.id}`, undefined, 15000).catch(() => {});
  }
}
