import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { appDataOf } from './lib/kit.mjs';
import { PDFDocument, StandardFonts } from './lib/pdflib.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { cameraJpeg } from './lib/photos.mjs';
import { answer, choose, chooseEveryFile, typeInto, userOf } from './lib/ui.mjs';

const DIALOG = '[role=dialog]';
const inDialog = (tag, label) =>
  `[...document.querySelectorAll('${DIALOG} ${tag}')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`;
const button = (label) => inDialog('button', label);
const toast = `document.querySelector('[role=status]')?.textContent`;
const activeTab = `document.querySelector('[role=tab][aria-selected=true]')?.textContent`;
const tabCount = `document.querySelectorAll('[role=tab]').length`;
const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });
// Where the package's user is: a zone whose calendar day is most often not the day in UTC.
const ZONE = 'Pacific/Kiritimati';

// A loopback stand-in of the provider: pair captions as JSON, single captions as text.
function startProvider() {
  const provider = { requests: [] };
  const sse = (event) => `event: ${event.type}\ndata: ${JSON.stringify(event)}\n\n`;
  provider.server = createServer((req, res) => {
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      const words = JSON.parse(raw).messages[0].content.filter((b) => b.type === 'text').at(-1).text;
      provider.requests.push(words);
      const answer = words.includes('{"before"')
        ? '{"before":"Torn roof membrane at the north eave","after":"New membrane sealed at the north eave"}'
        : 'Electric meter base on the east wall';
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

async function writePdf(path, pages, label) {
  writeFileSync(path, await makePdf({ pages, label }));
}

// A two-page PDF that Ghostscript writes, not our PDF library.
function ghostscriptPdf(path) {
  const ps = `${path}.ps`;
  writeFileSync(ps, '/Helvetica findfont 20 scalefont setfont 72 700 moveto (Scope of work page one) show showpage\n'
    + '72 700 moveto (Scope of work page two) show showpage\n');
  execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite', `-sOutputFile=${path}`, ps]);
}

const METRE = 1 / 111195;

describe('job packages and the JSA in the real window', () => {
  const profile = makeProfile();
  const docs = join(profile.home, 'Packet docs');
  const photos = join(profile.home, 'Roof photos');
  const currentPdf = join(profile.home, 'Change order.pdf');
  const savedPackage = join(profile.home, 'Maple packet.pdf');
  let keyring;
  let provider;
  let app;
  let user;

  const setSelect = (css, value) =>
    user.state(`const s = document.querySelector(${JSON.stringify(css)});
                Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, ${JSON.stringify(value)});
                s.dispatchEvent(new Event('change', { bubbles: true }));`);
  // The three page checkboxes, the photo layout and the photo page as the setup column shows them.
  const options = `(() => { const d = document.querySelector('${DIALOG}');
                     return [...d.querySelectorAll('input[type=checkbox]')].map((c) => c.checked ? 1 : 0).join('')
                       + ' ' + d.querySelectorAll('select')[1].value + ' ' + d.querySelectorAll('select')[2].value; })()`;
  const openBuilder = async () => {
    await user.click('button[aria-label="Package"]');
    await user.waitFor(`return document.querySelector('${DIALOG}')?.textContent.includes('Package Builder')`);
  };
  const saveActiveAs = async (path) => {
    await user.mouse(['key', 'ctrl+shift+s']);
    await answer('Save As', 'ctrl+a', { type: path }, 'Return');
    await user.waitFor(`return ${activeTab}?.startsWith(${JSON.stringify(path.split('/').at(-1))})`, 20000);
  };

  before(async () => {
    mkdirSync(docs, { recursive: true });
    mkdirSync(photos, { recursive: true });
    await writePdf(join(docs, 'Estimate.pdf'), 3, 'Estimate sheet');
    ghostscriptPdf(join(docs, 'Scope.pdf'));
    await writePdf(currentPdf, 1, 'Change order');
    cameraJpeg(join(photos, 'roof_pre.jpg'), {
      width: 1600, height: 1200, label: 'PRE', dateTimeOriginal: '2024:05:17 08:30:00', gps: { lat: 45.52, lon: -122.68 },
    });
    cameraJpeg(join(photos, 'roof_post.jpg'), {
      width: 1600, height: 1200, left: 'green', label: 'POST', dateTimeOriginal: '2024:05:17 15:00:00',
      gps: { lat: 45.52 + 3 * METRE, lon: -122.68 },
    });
    cameraJpeg(join(photos, 'meter.jpg'), { width: 1200, height: 900, left: 'gray', label: 'METER' });
    execFileSync('convert', ['-size', '800x600', 'xc:orange', join(photos, 'yard.png')]);

    const data = appDataOf(profile);
    mkdirSync(join(data, 'templates'), { recursive: true });
    writeFileSync(join(data, 'company-kit.json'),
      JSON.stringify({ companyName: 'Harbour Roofing', authorName: 'Sam Field', companyPhone: '555-0100' }));
    await writePdf(join(data, 'templates', 'Safety form-abc.pdf'), 1, 'Site safety form');
    writeFileSync(join(data, 'user-templates.json'),
      JSON.stringify({ templates: [{ file: 'Safety form-abc.pdf', name: 'Site Safety Form' }] }));

    keyring = startKeyring(profile);
    spawnSync('secret-tool', ['store', '--label=Korvenast', 'service', 'Korvenast', 'account', 'anthropic_api_key'], {
      input: 'sk-ant-e2e-packages',
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: keyring.address },
    });
    provider = await startProvider();
    app = await RunningApp.start({
      profile,
      args: [currentPdf],
      env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, KORVENAST_AI_PROVIDER_BASE: provider.base, TZ: ZONE },
    });
    user = await userOf(app);
    await user.waitFor(`return ${activeTab} === 'Change order.pdf' && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
  });
  after(async () => {
    await app?.stop();
    provider?.server.close();
    keyring?.stop();
  });

  it('applies each package type’s options and gathers PDFs from the chooser, the tab and a saved template', async () => {
    await openBuilder();
    await user.waitFor(`return document.querySelector('${DIALOG} input[aria-label="Prepared by"]').value === 'Sam Field'`);
    // The start options, then each type's own.
    assert.equal(await user.state(`return ${options}`), '111 large portrait');
    const expected = {
      daily: '000 large portrait',
      closeout: '111 two-up landscape',
      'change-order': '101 grid portrait',
      carrier: '111 before-after landscape',
    };
    for (const [type, shown] of Object.entries(expected)) {
      await setSelect(`${DIALOG} select`, type);
      await user.waitFor(`return ${options} === ${JSON.stringify(shown)}`);
    }
    await typeInto(user, `${DIALOG} input[aria-label="Job / packet name"]`, 'Maple St: roof');
    await typeInto(user, `${DIALOG} input[aria-label="Claim / job #"]`, 'CLM-88');
    assert.equal(await user.state(`return document.querySelector('[data-output-name]').textContent`),
      'Output: Maple St: roof - Carrier / Insurance Packet.pdf');

    await user.state(`${button('Add PDFs')}.click(); document.activeElement.blur()`);
    await chooseEveryFile('Add PDFs', docs);
    await user.waitFor(`return document.querySelectorAll('[data-document-row]').length === 2`, 20000);
    await user.state(`${button('Add current tab')}.click()`);
    await setSelect(`${DIALOG} select[aria-label="My templates"]`, join(appDataOf(profile), 'templates', 'Safety form-abc.pdf'));
    await user.waitFor(`return document.querySelectorAll('[data-document-row]').length === 4`);
    const labels = `[...document.querySelectorAll('[data-document-row] input')].map((i) => i.value)`;
    assert.deepEqual(await user.state(`return ${labels}`), ['Estimate', 'Scope', 'Change order', 'Site Safety Form']);
    await user.shot('job-package-documents');
  });
});
