import { PDFDocument } from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useDocStore } from '../../stores/docStore';
import { everyMarkup, textField } from '../../testing/markupFixtures';
import { fakeDisk, openTab, resetStores, type FakeDisk } from '../../testing/openedTab';
import { makeFormPdf, makePdf } from '../../testing/pdfFixtures';
import {
  qpdfAttachments,
  qpdfCheck,
  qpdfJson,
  qpdfObjects,
  TOOLS_MISSING_MESSAGE,
  TOOLS_PRESENT,
} from '../../testing/pdfTools';
import { openPdfPath } from '../open';
import { loadPdf } from '../pdf';
import { rotatePages } from '../pages/pageOps';
import { getDocEntry, getPdf } from '../registry';
import { RESTORE_FAILED_TOAST, UNREADABLE_SIDECAR_TOAST } from '../restoreMarkups';
import { embedAnnots } from './embedAnnots';
import { flattenAndSaveAs, flattenedName, saveDoc, saveDocAs } from './saving';
import { SIDECAR_NAME } from './sidecarReading';

if (!TOOLS_PRESENT) console.warn(TOOLS_MISSING_MESSAGE);
const withTools = it.skipIf(!TOOLS_PRESENT);

const PATH = '/jobs/Plan #3 — 100%.pdf';
const app = () => useAppStore.getState();
const tab = (tabId: string) => app().tabs.find((t) => t.id === tabId)!;
const annotsOf = (tabId: string) => useAnnotStore.getState().annots[tabId] ?? [];
const stampCount = (bytes: Uint8Array) =>
  qpdfObjects(bytes).filter((o) => o['/Subtype'] === '/Stamp').length;

/** The native copies on the pages, as a viewer finds them. */
async function stampsShown(bytes: Uint8Array): Promise<number> {
  const pdf = await loadPdf(bytes.slice());
  let count = 0;
  for (let p = 1; p <= pdf.numPages; p++) {
    const annots = (await (await pdf.getPage(p)).getAnnotations()) as { subtype: string }[];
    count += annots.filter((a) => a.subtype === 'Stamp').length;
  }
  await pdf.destroy();
  return count;
}

let disk: FakeDisk;

async function openWith(bytes: Uint8Array, path = PATH): Promise<string> {
  disk = fakeDisk({ [path]: bytes });
  return openTab(path);
}

function addMarkups(tabId: string, annots: readonly Annot[]) {
  useAnnotStore.getState().bulkReplace(tabId, [...annotsOf(tabId), ...annots]);
}

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('Save and reopen', () => {
  withTools('every markup type comes back editable, not dirty and not shown twice', async () => {
    const tabId = await openWith(await makePdf());
    addMarkups(tabId, everyMarkup());
    await saveDoc(tabId);
    expect(app().toast).toBe(
      'Saved Plan #3 — 100%.pdf — markups visible in any viewer, editable here',
    );
    expect(tab(tabId).dirty).toBe(false);

    // The path reached the host unchanged through the percent-encoded header.
    const write = disk.ipc.calls.find((c) => c.command === 'write_file_bytes')!;
    expect(write.headers.get('x-path')).toBe(encodeURIComponent(PATH));
    const saved = disk.files[PATH]!;
    qpdfCheck(saved);

    resetStores();
    const reopened = await openWith(saved);
    await vi.waitFor(() => expect(annotsOf(reopened)).toEqual(everyMarkup()));
    expect(tab(reopened).dirty).toBeFalsy();
    expect(useAnnotStore.getState().isAnnotsDirty(reopened)).toBe(false);
    expect(useDocStore.getState().docs[reopened]!.version).toBe(1);
    const shown = (await (await getPdf(reopened)!.getPage(1)).getAnnotations()) as {
      subtype: string;
    }[];
    expect(shown.filter((a) => a.subtype === 'Stamp')).toHaveLength(0);
  });

  withTools('a save after deleting every markup leaves no sidecar and no copies', async () => {
    const tabId = await openWith(await embedAnnots(await makePdf(), everyMarkup().slice(0, 4)));
    await vi.waitFor(() => expect(annotsOf(tabId)).toHaveLength(4));
    useAnnotStore.getState().bulkReplace(tabId, []);
    await saveDoc(tabId);
    expect(app().toast).toBe('Saved Plan #3 — 100%.pdf');
    const saved = disk.files[PATH]!;
    expect(qpdfAttachments(saved)).not.toContain(SIDECAR_NAME);
    expect(stampCount(saved)).toBe(0);
  });

  it('a failed write says so and leaves the tab dirty and the file as it was', async () => {
    const original = await makePdf();
    const tabId = await openWith(original);
    addMarkups(tabId, everyMarkup().slice(0, 1));
    disk.failingWrites.add(PATH);
    await saveDoc(tabId);
    expect(app().toast).toBe(`Save failed: Failed to write ${PATH}: disk full`);
    expect(tab(tabId).dirty).toBe(true);
    expect(disk.files[PATH]).toBe(original);
  });

  it('changes made while the save runs stay unsaved', async () => {
    const tabId = await openWith(await makePdf());
    addMarkups(tabId, everyMarkup().slice(0, 1));
    const saving = saveDoc(tabId);
    addMarkups(tabId, everyMarkup().slice(1, 2));
    await saving;
    expect(tab(tabId).dirty).toBe(true);
    expect(useAnnotStore.getState().isAnnotsDirty(tabId)).toBe(true);
  });

  it('counts empty required fields, warns, and saves anyway', async () => {
    const field = textField();
    const tabId = await openWith(await makePdf());
    addMarkups(tabId, [field, { ...field, id: 'a-second', label: 'Other' }]);
    const toasts: (string | null)[] = [];
    const unsubscribe = useAppStore.subscribe((s) => toasts.push(s.toast));
    await saveDoc(tabId);
    unsubscribe();
    expect(toasts).toContain('2 required fields are empty (outlined in red) — saved anyway');
    expect(useDocStore.getState().docs[tabId]!.requiredNudge).toBeGreaterThan(0);
    expect(disk.files[PATH]).not.toBeUndefined();
  });

  withTools('page edits are saved and later edits compare with the saved graph', async () => {
    const tabId = await openWith(await makePdf());
    await rotatePages(tabId, [1], 90);
    await saveDoc(tabId);
    expect(tab(tabId).dirty).toBe(false);
    const saved = await PDFDocument.load(disk.files[PATH]!);
    expect(saved.getPage(0).getRotation().angle).toBe(90);
    await rotatePages(tabId, [1], -90);
    expect(tab(tabId).dirty).toBe(true);
  });
});

describe('Save As and Flatten & Save As', () => {
  it('an untitled tab saves through the dialog under a name fit for a file', async () => {
    disk = fakeDisk();
    const { openPdfBytes } = await import('../open');
    await openPdfBytes(await makePdf(), 'Bid: A/B?.pdf');
    const tabId = app().tabs[0]!.id;
    disk.saveChoice = 'C:\\Jobs\\bid.pdf';
    await saveDoc(tabId);
    const dialog = disk.ipc.calls.find((c) => c.command === 'plugin:dialog|save')!;
    expect(dialog.args).toMatchObject({
      defaultPath: 'Bid. A.B..pdf',
      filters: [{ name: 'PDF document', extensions: ['pdf'] }],
    });
    expect(tab(tabId)).toMatchObject({ path: 'C:\\Jobs\\bid.pdf', name: 'bid.pdf', dirty: false });
    expect(app().recents[0]).toMatchObject({ path: 'C:\\Jobs\\bid.pdf', name: 'bid.pdf' });
    expect(app().toast).toBe('Saved bid.pdf');
  });

  it('a cancelled dialog writes nothing', async () => {
    const tabId = await openWith(await makePdf());
    await saveDocAs(tabId);
    expect(disk.ipc.commands()).not.toContain('write_file_bytes');
  });

  it.each([
    ['Plan.PDF', 'Plan (flattened).pdf'],
    ['Plan.pdf.bak', 'Plan.pdf.bak'],
    ['', 'document (flattened).pdf'],
  ])('offers %j flattened as %j', (name, expected) => {
    expect(flattenedName(name)).toBe(expected);
  });

  withTools('a flattened copy goes to a new file and the tab stays as it was', async () => {
    const tabId = await openWith(await makePdf());
    addMarkups(tabId, everyMarkup());
    useDocStore.getState().setFormValue(tabId, 'customer', 'Łukasz ✓');
    disk.saveChoice = '/jobs/flat.pdf';
    await flattenAndSaveAs(tabId);
    expect(app().toast).toBe('Flattened copy saved: flat.pdf — original stays editable');
    const flat = disk.files['/jobs/flat.pdf']!;
    qpdfCheck(flat);
    expect(stampCount(flat)).toBe(0);
    expect(qpdfAttachments(flat)).not.toContain(SIDECAR_NAME);
    const form = (await PDFDocument.load(flat)).getForm();
    expect(form.getTextField('customer').getText()).toBe('Łukasz ✓');
    expect(tab(tabId)).toMatchObject({ path: PATH, dirty: true });
  });
});

describe('saved markups on open', () => {
  async function fileWithMarkups(annots: readonly Annot[]): Promise<Uint8Array> {
    const tabId = await openWith(
      await makePdf({
        pages: [
          [612, 792],
          [612, 792],
        ],
      }),
    );
    addMarkups(tabId, annots);
    await saveDoc(tabId);
    resetStores();
    return disk.files[PATH]!;
  }

  withTools('a save and a page edit right after opening wait for the saved markups', async () => {
    const saved = everyMarkup();
    const drawnMeanwhile = { ...saved[0]!, id: 'drawn-while-restoring' };
    const copiesOfBoth = stampCount(await fileWithMarkups([...saved, drawnMeanwhile]));
    disk = fakeDisk({ [PATH]: await fileWithMarkups(saved) });
    await openPdfPath(PATH);
    const tabId = app().tabs[0]!.id;
    addMarkups(tabId, [drawnMeanwhile]);
    await Promise.all([rotatePages(tabId, [1], 90), saveDoc(tabId)]);

    const reopened = await openWith(disk.files[PATH]!);
    await vi.waitFor(() => expect(annotsOf(reopened)).toHaveLength(saved.length + 1));
    expect(annotsOf(reopened).map((a) => a.id)).toEqual([
      ...saved.map((a) => a.id),
      drawnMeanwhile.id,
    ]);
    // Each markup has one native copy: none kept twice from the bytes as opened.
    expect(stampCount(disk.files[PATH]!)).toBe(copiesOfBoth);
  });

  it('an unreadable sidecar is kept by the next save, with a message on open', async () => {
    const doc = await PDFDocument.load(await makePdf());
    await doc.attach(new TextEncoder().encode('{"version":2,"annots":[]}'), SIDECAR_NAME, {});
    const tabId = await openWith(await doc.save());
    expect(app().toast).toBe(UNREADABLE_SIDECAR_TOAST);
    expect(getDocEntry(tabId)!.sidecarUnreadable).toBe(true);
    addMarkups(tabId, everyMarkup().slice(0, 1));
    await saveDoc(tabId);
    const reread = await PDFDocument.load(disk.files[PATH]!);
    const names = reread.catalog.toString();
    expect(names).toContain('EmbeddedFiles');
    expect(app().toast).not.toBe(RESTORE_FAILED_TOAST);
  });

  withTools(
    'fields that share a label are one field whose every box shows the typed value',
    async () => {
      const field = textField();
      const tabId = await openWith(await makePdf());
      addMarkups(tabId, [field, { ...field, id: 'a-copy', y: field.y + 40 }]);
      useDocStore.getState().setFormValue(tabId, 'customer', 'ACME');
      await saveDoc(tabId);
      // qpdf lists each box of a field under the field's name.
      const fields = qpdfJson(disk.files[PATH]!).acroform!.fields.map((f) => f.fullname);
      expect(fields).toEqual(['customer', 'customer']);
      const form = (await PDFDocument.load(disk.files[PATH]!)).getForm();
      expect(form.getFields()).toHaveLength(1);
      expect(form.getTextField('customer').getText()).toBe('ACME');
      expect(form.getTextField('customer').acroField.getWidgets()).toHaveLength(2);
    },
  );

  withTools("a field of another program's form named like a built field is kept", async () => {
    const base = await PDFDocument.create();
    const page = base.addPage();
    base
      .getForm()
      .createTextField('customer')
      .addToPage(page, { x: 300, y: 300, width: 100, height: 20 });
    const tabId = await openWith(await base.save());
    const field = textField();
    addMarkups(tabId, [field]);
    await saveDoc(tabId);
    await saveDoc(tabId);
    const fields = qpdfJson(disk.files[PATH]!).acroform!.fields.map((f) => f.fullname);
    expect(fields).toEqual(['customer', 'customer_2']);
  });
});

describe('Save over the file as an update', () => {
  const keeps = (bytes: Uint8Array, head: Uint8Array) =>
    Buffer.compare(bytes.subarray(0, head.length), head) === 0;

  withTools('appends the changes after the file, and a second save after the first', async () => {
    const original = await makePdf({
      text: 'Sheet',
      pages: [
        [612, 792],
        [612, 792],
      ],
    });
    const tabId = await openWith(original);
    addMarkups(tabId, everyMarkup().slice(0, 2));
    await saveDoc(tabId);
    const first = disk.files[PATH]!;
    expect(keeps(first, original)).toBe(true);
    addMarkups(tabId, everyMarkup(2).slice(0, 1));
    await saveDoc(tabId);
    const second = disk.files[PATH]!;
    expect(keeps(second, first)).toBe(true);
    qpdfCheck(second);

    resetStores();
    const reopened = await openWith(second);
    const all = [...everyMarkup().slice(0, 2), ...everyMarkup(2).slice(0, 1)];
    await vi.waitFor(() => expect(annotsOf(reopened)).toEqual(all));
    // A save of the reopened file builds on it too: the native copies it takes off come back once.
    await saveDoc(reopened);
    expect(keeps(disk.files[PATH]!, second)).toBe(true);
    expect(await stampsShown(disk.files[PATH]!)).toBe(all.length);
  });

  const whole: [string, (tabId: string) => Promise<void>, string][] = [
    [
      'after a page edit',
      async (tabId) => {
        await rotatePages(tabId, [1], 90);
      },
      'As sent',
    ],
    [
      'after a value the last save wrote is taken back',
      async (tabId) => {
        useDocStore.getState().fillFormValues(tabId, { name: 'Changed' });
        await saveDoc(tabId);
        useDocStore.getState().restoreFormValues(tabId, {
          kind: 'fields',
          names: ['name'],
          values: {},
          unsaved: false,
        });
      },
      'As sent',
    ],
  ];

  withTools.each(whole)('writes the whole file %s', async (_, change, value) => {
    const tabId = await openWith(await makeFormPdf());
    await change(tabId);
    const before = disk.files[PATH]!;
    addMarkups(tabId, everyMarkup().slice(0, 1));
    await saveDoc(tabId);
    const saved = disk.files[PATH]!;
    expect(keeps(saved, before)).toBe(false);
    qpdfCheck(saved);
    expect((await PDFDocument.load(saved)).getForm().getTextField('name').getText()).toBe(value);
  });

  withTools('Save As writes a clean copy, which later saves build on', async () => {
    const original = await makePdf();
    const tabId = await openWith(original);
    addMarkups(tabId, everyMarkup().slice(0, 1));
    disk.saveChoice = '/jobs/Copy.pdf';
    await saveDocAs(tabId);
    const copy = disk.files['/jobs/Copy.pdf']!;
    expect(keeps(copy, original)).toBe(false);
    addMarkups(tabId, everyMarkup().slice(1, 2));
    await saveDoc(tabId);
    expect(keeps(disk.files['/jobs/Copy.pdf']!, copy)).toBe(true);
  });
});
