import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  ASSISTANT_PANEL, ending, START, startProvider, startWithAssistant, storeKey, streamEvents, textEvents, toolUseEvents,
} from './lib/aiProvider.mjs';
import { makeProfile } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { answer, pause, typeInto, windowGone, xdotool } from './lib/ui.mjs';

const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });

// Three letter pages written by Ghostscript; the third is a printed sign-in sheet with empty boxes.
function ghostscriptEstimate(path) {
  const ps = join(path, '..', 'estimate.ps');
  writeFileSync(ps, `%!PS
/Helvetica findfont 16 scalefont setfont
72 700 moveto (Estimate 1042: roof and gutters) show showpage
72 700 moveto (Scope of work, sheet two) show showpage
72 720 moveto (Crew sign-in) show
1 setlinewidth
72 650 moveto (Name) show 150 640 260 26 rectstroke
72 600 moveto (Company) show 150 590 260 26 rectstroke
72 550 moveto (Fit for work) show 150 545 14 14 rectstroke
showpage
`);
  run('gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite', '-sPAPERSIZE=letter', `-sOutputFile=${path}`, ps);
}

const PANEL = ASSISTANT_PANEL;
const INPUT = `${PANEL} textarea`;
const answering = `!!document.querySelector('${PANEL} button[title=Stop]')`;
const PAGE_COUNT = `(document.querySelector('input[aria-label="Page number"]')?.nextElementSibling?.textContent)`;
const lastRows = `([...document.querySelectorAll('${PANEL} [data-chat-role=assistant]')].at(-1)?.textContent ?? '')`;
const markupsOn = (page) =>
  `(document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')?.dataset.markupCount ?? '0')`;
const landscape = (page) =>
  `(() => { const s = document.querySelector('.pdf-page[data-page-number="${page}"]')?.style;
            return !!s && parseFloat(s.width) > parseFloat(s.height); })()`;

describe('the assistant acting on the document through its tools', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Estimate 1042.pdf');
  let keyring;
  let provider;
  let app;
  let user;
  let calls = 0;

  // The stand-in asks for the tool the test set, then answers in words once it has the result.
  const scripted = () =>
    startProvider(({ body }, res, stand) => {
      const last = body.messages.at(-1).content;
      if (Array.isArray(last) && last[0]?.type === 'tool_result') {
        streamEvents(res, [START, ...textEvents(0, 'Done.'), ...ending('end_turn')]);
        return;
      }
      const { id, name, input } = stand.next;
      streamEvents(res, [START, ...toolUseEvents(0, id, name, input), ...ending('tool_use')]);
    });

  // Sends the request for one tool call; `result` resolves to what the page answered the model.
  const startTool = async (name, input) => {
    const id = `toolu_${++calls}`;
    provider.next = { id, name, input };
    await user.waitFor(`return !document.querySelector('${INPUT}').disabled && !${answering}`, 20000);
    await typeInto(user, INPUT, `Please use ${name}`);
    await user.mouse(['key', 'Return']);
    const result = (async () => {
      for (let i = 0; i < 300; i++) {
        const reply = provider.requests
          .map((r) => r.body.messages.at(-1).content)
          .find((content) => Array.isArray(content) && content[0]?.tool_use_id === id);
        if (reply) return reply[0];
        await pause(100);
      }
      throw new Error(`no result for ${name}`);
    })();
    return { result };
  };
  const tool = async (name, input) => {
    const { result } = await startTool(name, input);
    const reply = await result;
    await user.waitFor(`return !${answering}`, 20000);
    return reply;
  };
  // A key for the document: the keyboard leaves the chat for the gap beside the page in view.
  const documentKey = async (keys) => {
    const current = await user.state(`return document.querySelector('input[aria-label="Page number"]').value`);
    const page = await user.centre(`.pdf-page[data-page-number="${current}"]`);
    await user.mouse(['mousemove', page.left - 12, page.y], ['click', '1'], ['key', keys]);
  };
  // Only the pages near the view are drawn.
  const show = async (page) => {
    await tool('goto_page', { page });
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')`);
  };

  // Answers the Yes/No question of a page deletion, until the dialog has gone.
  const answerDeletion = async (key) => {
    for (let attempt = 1; ; attempt++) {
      await answer('AI action', key);
      try {
        await windowGone('AI action', 3000);
        return;
      } catch (error) {
        if (attempt === 5) throw error;
      }
    }
  };

  before(async () => {
    ghostscriptEstimate(file);
    keyring = startKeyring(profile);
    storeKey(keyring, 'sk-ant-e2e-tools');
    provider = await scripted();
    ({ app, user } = await startWithAssistant({ profile, file, keyring, provider }));
  });
  after(async () => {
    await app?.stop();
    provider?.server.close();
    keyring?.stop();
  });

  it('reads the document, scrolls to a page and turns one that one Ctrl+Z turns back', async () => {
    const info = JSON.parse((await tool('get_document_info', {})).content);
    assert.deepEqual(info.page_sizes_pts, { page_1: '612x792', page_2: '612x792', page_3: '612x792' });
    assert.equal(info.has_text_layer, true);
    assert.equal((await tool('goto_page', { page: 3 })).content, 'Viewer scrolled to page 3');
    await user.waitFor(`return document.querySelector('input[aria-label="Page number"]').value === '3'`);
    const refused = await tool('rotate_pages', { pages: [0, 7], degrees: 90 });
    assert.deepEqual(refused, {
      type: 'tool_result', tool_use_id: `toolu_${calls}`, is_error: true,
      content: 'Invalid page number(s): 0, 7 — the document has 3 pages',
    });
    await tool('goto_page', { page: 2 });
    assert.equal((await tool('rotate_pages', { pages: [2], degrees: 90 })).content, 'Rotated page 2 (90°)');
    await user.waitFor(`return ${landscape(2)}`);
    await documentKey('ctrl+z');
    await user.waitFor(`return !${landscape(2)}`);
    await documentKey('ctrl+y');
    await user.waitFor(`return ${landscape(2)}`);
  });

  it('refuses a stamp or a note at a position the schema does not list, and changes nothing', async () => {
    await show(1);
    for (const [name, input] of [
      ['apply_stamp', { stamp_text: 'void', page: 1, position: 'zz' }],
      ['add_text_box', { page: 1, text: 'Call the site office first', position: 'zz' }],
    ]) {
      assert.deepEqual(await tool(name, input), {
        type: 'tool_result', tool_use_id: `toolu_${calls}`, is_error: true,
        content: 'Unknown position: zz — position must be one of tl, tc, tr, cl, c, cr, bl, bc, br',
      });
      assert.equal(await user.state(`return ${markupsOn(1)}`), '0');
      assert.ok(!(await user.state(`return ${lastRows}`)).includes('✔'), `${name} reported as done`);
    }
  });

  it('draws stamps, notes and text blocks, each undone by one Ctrl+Z', async () => {
    assert.equal((await tool('apply_stamp', { stamp_text: 'approved', page: 1, position: 'br' })).content, 'Stamped APPROVED on page 1');
    await user.waitFor(`return ${markupsOn(1)} === '1'`);
    assert.match(await user.state(`return ${lastRows}`), /✔Stamped APPROVED on page 1Ctrl\+Z undoes/);
    await documentKey('ctrl+z');
    await user.waitFor(`return ${markupsOn(1)} === '0'`);
    await documentKey('ctrl+y');
    await user.waitFor(`return ${markupsOn(1)} === '1'`);

    await tool('add_text_box', { page: 1, text: 'Call the site office first', position: 'tl' });
    const placed = await tool('place_text', { page: 2, x: 300, y: 400, text: 'Qty 12', size: 12 });
    assert.match(placed.content, /^Placed "Qty 12" on page 2 at \(300, 400\)\. Annotation id a-/);
    const blocks = await tool('add_text_blocks', {
      page: 2,
      blocks: [
        { text: 'SCOPE OF WORK', style: 'banner', color: '#1e3a5f' },
        { text: 'Strip and replace the gutters on the north elevation. Seal every joint and test with water.', style: 'body' },
        { style: 'divider' },
      ],
    });
    assert.match(blocks.content, /^Wrote 3 text blocks on page 2\. Created annotation ids: a-/);
    await user.waitFor(`return ${markupsOn(1)} === '2' && ${markupsOn(2)} === '5'`);
    await documentKey('ctrl+z');
    await user.waitFor(`return ${markupsOn(2)} === '1'`);
    await documentKey('ctrl+y');
    await user.waitFor(`return ${markupsOn(2)} === '5'`);
  });

  it('detects the printed boxes and builds the worked form on a new blank page', async () => {
    const detected = await tool('detect_form_fields', { page: 3 });
    assert.match(detected.content, /^Placed 3 fields into printed boxes on page 3\./);
    assert.equal((await tool('insert_blank_page', { after_page: 3 })).content, 'Inserted blank page after page 3');
    await user.waitFor(`return ${PAGE_COUNT} === 'of 4'`);
    const form = await tool('build_form', {
      page: 4,
      fields: [
        { label: 'First Name', kind: 'text', width: 'half' },
        { label: 'Last Name', kind: 'text', width: 'half' },
        { label: 'Email', kind: 'text', format: 'email' },
        { label: 'Notes', kind: 'textarea' },
        { label: 'I agree', kind: 'checkbox', required: true },
        { label: 'Signature', kind: 'signature' },
      ],
    });
    assert.match(form.content, /^Built form: 6 fields on page 4\./);
    await user.waitFor(`return ${markupsOn(4)} === '6' && document.querySelector('input[aria-label="Page number"]').value === '4'`);
    await pause(500);
    await user.shot('ai-built-form');

    const fields = JSON.parse((await tool('list_form_fields', {})).content);
    assert.deepEqual(fields.filter((f) => f.page === 4).map((f) => [f.name, f.x, f.y, f.w, f.h]), [
      ['first_name', 56, 104, 240, 24],
      ['last_name', 316, 104, 240, 24],
      ['email', 56, 160, 500, 24],
      ['notes', 56, 216, 500, 72],
      ['i_agree', 56, 320, 16, 16],
      ['signature', 56, 368, 240, 44],
    ]);
    assert.equal(fields.filter((f) => f.page === 3 && /^Field-/.test(f.name)).length, 3);
    const filled = await tool('fill_form_fields', {
      fields: [{ name: 'First Name', value: 'Ruth' }, { name: 'i agree', value: 'yes' }, { name: 'Badge', value: '7' }],
    });
    assert.equal(filled.content,
      'Filled 2 form fields: first_name, i_agree. NOT matched (check list_form_fields): Badge. Values are visible now and bake into the PDF on save.');
  });

  it('fills three fields as one step: Ctrl+Z restores their earlier values, Ctrl+Y fills them again', async () => {
    const field = (label) => `document.querySelector('.pdf-page[data-page-number="4"] [aria-label=${JSON.stringify(label)}]')`;
    const values = `[${['First Name', 'Last Name', 'Email', 'Notes'].map((label) => `${field(label)}?.value`).join(', ')}]`;
    await show(4);
    await user.waitFor(`return ${field('First Name')}?.value === 'Ruth'`);
    const filled = await tool('fill_form_fields', {
      fields: [{ name: 'first_name', value: 'Ruth Okafor' }, { name: 'email', value: 'ruth@site.example' },
        { name: 'notes', value: 'Bring the long ladder' }],
    });
    assert.match(filled.content, /^Filled 3 form fields: first_name, email, notes\./);
    const fill = ['Ruth Okafor', '', 'ruth@site.example', 'Bring the long ladder'];
    await user.waitFor(`return JSON.stringify(${values}) === ${JSON.stringify(JSON.stringify(fill))}`);
    await documentKey('ctrl+z');
    await user.waitFor(`return JSON.stringify(${values}) === ${JSON.stringify(JSON.stringify(['Ruth', '', '', '']))}`);
    await documentKey('ctrl+y');
    await user.waitFor(`return JSON.stringify(${values}) === ${JSON.stringify(JSON.stringify(fill))}`);
    await documentKey('ctrl+z');
    await user.waitFor(`return ${field('First Name')}?.value === 'Ruth'`);
  });

  it('lists and deletes markups by id', async () => {
    await show(1);
    const onFirst = JSON.parse((await tool('list_annotations', { page: 1 })).content);
    assert.deepEqual(onFirst.map((a) => [a.type, a.text]), [['stamp', 'APPROVED'], ['text', 'Call the site office first']]);
    assert.equal((await tool('delete_annotations', { ids: [onFirst[1].id, 'a-unknown'] })).content, 'Removed 1 markup');
    await user.waitFor(`return ${markupsOn(1)} === '1'`);
  });

  it('reorders pages, and deletes them only after the user says yes', async () => {
    assert.equal((await tool('reorder_pages', { new_order: [2, 1, 3, 4] })).content, 'Pages reordered');
    await show(1);
    await user.waitFor(`return ${landscape(1)} && ${markupsOn(1)} === '5'`);
    await show(2);
    await user.waitFor(`return !${landscape(2)} && ${markupsOn(2)} === '1'`);

    await tool('insert_blank_page', { after_page: 4 });
    await user.waitFor(`return ${PAGE_COUNT} === 'of 5'`);
    const declined = await startTool('delete_pages', { pages: [5] });
    await answerDeletion('Escape');
    assert.equal((await declined.result).content, 'The user declined the deletion.');
    assert.equal(await user.state(`return ${PAGE_COUNT}`), 'of 5');
    const accepted = await startTool('delete_pages', { pages: [5] });
    await answerDeletion('Return');
    assert.equal((await accepted.result).content, 'Deleted page 5');
    await user.waitFor(`return ${PAGE_COUNT} === 'of 4' && !${answering}`);
  });

  it('saves what the assistant did into the file, and extracts a page to a new tab', async () => {
    await documentKey('ctrl+s');
    await user.waitFor(`return !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`, 20000);
    assert.match(run('pdfinfo', '-f', '1', '-l', '4', file), /Page +1 rot: +90\n[\s\S]*Page +4 rot: +0\n/);
    const { acroform } = JSON.parse(run('qpdf', '--json', '--json-key=acroform', file));
    const named = Object.fromEntries(acroform.fields.map((f) => [f.fullname, f]));
    assert.equal(named.first_name.value, 'u:Ruth');
    assert.equal(named.first_name.pageposfrom1, 4);
    assert.equal(named.i_agree.ischeckbox, true);
    assert.ok(named.notes && named.email && named.last_name, Object.keys(named).join(', '));
    assert.equal(acroform.fields.filter((f) => f.fullname.startsWith('Field-') && f.pageposfrom1 === 3).length, 3);
    const text = run('pdftotext', '-layout', file, '-');
    for (const words of ['SCOPE OF WORK', 'Qty 12', 'Strip and replace the gutters', 'Estimate 1042', 'Crew sign-in']) {
      assert.ok(text.includes(words), `${words} not in the saved text`);
    }
    assert.ok(!text.includes('Call the site office first'));
    run('pdftoppm', '-f', '4', '-l', '4', '-r', '60', '-png', '-singlefile', file, 'tests/e2e/artifacts/ai-built-form-saved');

    const extracted = await tool('extract_pages', { pages: [2], suggested_filename: 'Estimate only.pdf' });
    assert.equal(extracted.content, 'Extracted 1 page to a new tab named "Estimate only.pdf" (unsaved)');
    await user.waitFor(`return [...document.querySelectorAll('[role=tab]')].some((t) => t.textContent.includes('Estimate only.pdf'))`);
    await xdotool(['key', 'Escape']);
    // Ctrl+Z in the estimate does not take the new tab back: its row does not say it does.
    const estimateTab = await user.centre('[role=tab]:not([aria-selected=true])');
    await user.mouse(['mousemove', estimateTab.x, estimateTab.y], ['click', '1']);
    await user.waitFor(`return !!document.querySelector('${PANEL}') && ${lastRows}.includes('Extracted 1 page to a new tab')`);
    assert.ok(!(await user.state(`return ${lastRows}`)).includes('Ctrl+Z undoes'));
  });
});
