import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, userOf } from './lib/ui.mjs';

const HTTPS = 'https://example.com/specs';
const HTTP = 'http://example.com/old-specs';
const MAIL = 'mailto:site@example.com';

// The system's web browser, as the desktop knows it: a desktop entry that writes down each address it is given.
function fakeBrowser(profile) {
  const opened = join(profile.root, 'opened.txt');
  const script = join(profile.root, 'browser.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const apps = join(profile.dataHome, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  const config = join(profile.home, '.config');
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n');
  return () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
}

describe('links in a document', () => {
  const profile = makeProfile();
  const opened = fakeBrowser(profile);
  let app;
  let user;
  const clickLink = async (url) => {
    const link = await user.centre(`.link-layer button[title="${url}"]`);
    await user.mouse(['mousemove', link.x, link.y], ['click', '1']);
  };
  const waitForOpened = async (expected) => {
    const end = Date.now() + 15000;
    while (JSON.stringify(opened()) !== JSON.stringify(expected)) {
      if (Date.now() > end) assert.deepEqual(opened(), expected);
      await new Promise((r) => setTimeout(r, 100));
    }
  };

  before(async () => {
    const file = join(profile.home, 'Specs.pdf');
    writeFileSync(file, await makePdf({ urls: [HTTPS, HTTP, MAIL] }));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return document.querySelectorAll('.link-layer button').length === 3`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('opens a secure address in the browser at once', async () => {
    await clickLink(HTTPS);
    await waitForOpened([HTTPS]);
  });

  it('asks before an unencrypted address and opens it only on Yes', async () => {
    await clickLink(HTTP);
    await answer('Open link\\?', 'Escape');
    await clickLink(HTTP);
    await answer('Open link\\?', 'Return');
    await waitForOpened([HTTPS, HTTP]);
  });

  it('refuses any other address with a message', async () => {
    await clickLink(MAIL);
    await user.waitFor(`return document.body.textContent.includes('Blocked a link with an unsupported address.')`);
    await user.shot('link-refused-dark');
    assert.deepEqual(opened(), [HTTPS, HTTP]);
  });
});
