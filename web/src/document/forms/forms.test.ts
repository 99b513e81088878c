import {
  decodePDFRawStream,
  PDFArray,
  PDFBool,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFRawStream,
  PDFString,
  PDFTextField,
  type PDFField,
} from '@cantoo/pdf-lib';
import { readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { registerDoc, unregisterDoc } from '../registry';
import { loadPdf } from '../pdf';
import type { FormFieldAnnot } from '../../markup';
import { textField } from '../../testing/markupFixtures';
import { makePdf } from '../../testing/pdfFixtures';
import { readInstalledFont } from '../../testing/installedFonts';
import { pdftotext, runOnPdf, TOOLS_PRESENT } from '../../testing/pdfTools';
import { setWindowsFontLoader } from '../../fonts/windowsFontLoader';
import { reattachCopiedFields } from './copiedFields';
import { applyFormValues } from './formValues';
import { getPageFormFields, hasFormFields } from './formWidgets';
import { writeFormFields } from './formWriter';
import { savedBytes } from '../save/embedAnnots';

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

/** A form of another program: a text field, a check box, a three-button radio group, a drop-down and a push button. */
async function foreignForm(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([612, 792]);
  const form = doc.getForm();
  form.createTextField('name').addToPage(page, { x: 50, y: 700, width: 200, height: 20 });
  const box = form.createCheckBox('agree');
  box.addToPage(page, { x: 50, y: 650, width: 12, height: 12 });
  box.check();
  const radio = form.createRadioGroup('size');
  ['S', 'M', 'L'].forEach((v, i) =>
    radio.addOptionToPage(v, page, { x: 50 + 20 * i, y: 600, width: 12, height: 12 }),
  );
  radio.select('M');
  const drop = form.createDropdown('colour');
  drop.addOptions(['Red', 'Blue']);
  drop.addToPage(page, { x: 50, y: 550, width: 100, height: 20 });
  form.createButton('go').addToPage('Go', page, { x: 50, y: 500, width: 40, height: 20 });
  form
    .createTextField('thin')
    .addToPage(page, { x: 300, y: 500, width: 1.5, height: 20, borderWidth: 0 });
  return doc.save();
}

describe('getPageFormFields and hasFormFields', () => {
  it('lists the widgets in markup coordinates with their values', async () => {
    registerDoc('t', await loadPdf(await foreignForm()), new Uint8Array());
    try {
      const widgets = await getPageFormFields('t', 1);
      expect(widgets.map((w) => [w.name, w.kind, w.initial, w.exportValue])).toEqual([
        ['name', 'text', '', undefined],
        ['agree', 'checkbox', true, 'Yes'],
        // pdf-lib keeps radio values as option indexes.
        ['size', 'radio', '1', '0'],
        ['size', 'radio', '1', '1'],
        ['size', 'radio', '1', '2'],
        ['colour', 'dropdown', '', undefined],
      ]);
      expect(widgets[0]!.rect).toEqual({ x: 49.5, y: 71.5, w: 201, h: 21 });
      expect(widgets[5]!.options).toEqual(['Red', 'Blue']);
      expect(await hasFormFields('t')).toBe(true);
    } finally {
      unregisterDoc('t');
    }
    expect(await hasFormFields('t')).toBe(false);
  });
});

describe('applyFormValues', () => {
  it('returns the very bytes given when there are no values', async () => {
    const bytes = await foreignForm();
    expect(await applyFormValues(bytes, {})).toBe(bytes);
  });

  it('sets each kind, keeps characters outside the standard fonts, and skips unknown names', async () => {
    const saved = await applyFormValues(await foreignForm(), {
      name: 'Łukasz ✓ 😀',
      agree: false,
      size: '',
      colour: 'Blue',
      missing: 'x',
    });
    const form = (await PDFDocument.load(saved)).getForm();
    expect(form.getTextField('name').getText()).toBe('Łukasz ✓ 😀');
    expect(form.getCheckBox('agree').isChecked()).toBe(false);
    expect(form.getRadioGroup('size').getSelected()).toBe('M');
    expect(form.getDropdown('colour').getSelected()).toEqual(['Blue']);
    expect(console.warn).toHaveBeenCalledWith('Form field missing not applied', expect.anything());
  });
});

describe('applyFormValues beyond the standard encoding', () => {
  it('draws such a value in the Unicode face, which viewers read, and the others in Helvetica', async () => {
    const words = 'Δ1 Ø 12″ ≈ 3 m → Łódź';
    setWindowsFontLoader(readInstalledFont);
    const saved = await applyFormValues(await foreignForm(), {
      name: words,
      colour: 'Blue',
    }).finally(() => setWindowsFontLoader(null));
    const form = (await PDFDocument.load(saved)).getForm();
    expect(form.getTextField('name').getText()).toBe(words);
    if (!TOOLS_PRESENT) return;
    expect(pdftotext(saved)).toContain(words);
    const fonts = runOnPdf(saved, 'pdffonts', (file) => [file]).toString();
    expect(fonts).toMatch(/DejaVuSans-\d+\s+CID TrueType/);
    expect(fonts).toMatch(/Helvetica/);
  });
});

describe('writeFormFields', () => {
  async function written(fields: FormFieldAnnot[]) {
    const doc = await PDFDocument.load(await makePdf());
    writeFormFields(doc, fields);
    return doc.getForm();
  }

  it('writes one field with a widget per box for a repeated name, and a second save replaces its own fields', async () => {
    const field = textField();
    const doc = await PDFDocument.load(await makePdf());
    const triple = [
      field,
      { ...field, id: 'a-2', y: 600 },
      { ...field, id: 'a-3', kind: 'checkbox' as const, y: 650 },
    ];
    writeFormFields(doc, triple);
    writeFormFields(doc, triple);
    const fields = doc.getForm().getFields();
    expect(fields.map((f) => f.getName())).toEqual(['customer', 'customer_2']);
    expect(fields[0]!.acroField.getWidgets()).toHaveLength(2);
  });

  it('writes adopted fields into the form they came from under their exact names', async () => {
    const doc = await PDFDocument.load(await foreignForm());
    const adopt = (name: string, kind: FormFieldAnnot['kind'], y: number): FormFieldAnnot => ({
      ...textField(),
      id: `a-${name}`,
      kind,
      name,
      label: name,
      nameCustom: true,
      nativeName: name,
      y,
    });
    writeFormFields(doc, [
      { ...adopt('name', 'text', 30), required: true, format: 'zip' },
      // Renamed: the document's own field takes the new name.
      { ...adopt('agree', 'checkbox', 140), name: 'consent' },
      // Changed in shape: a field of its own takes the document's place.
      adopt('colour', 'text', 230),
    ]);
    const form = doc.getForm();
    expect(form.getFields().map((f) => f.getName())).toEqual([
      'name',
      'consent',
      'size',
      'go',
      'thin',
      'colour',
    ]);
    expect(form.getField('colour')).toBeInstanceOf(PDFTextField);
    const name = form.getTextField('name');
    expect(name.isRequired()).toBe(true);
    expect(name.acroField.getWidgets()[0]!.getRectangle().y).toBeCloseTo(792 - 30 - textField().h);
    expect(name.acroField.dict.has(PDFName.of('AA'))).toBe(true);
    // The renamed check box keeps its state and its own on value.
    const consent = form.getCheckBox('consent');
    expect(consent.isChecked()).toBe(true);
    expect(consent.acroField.getOnValue()?.decodeText()).toBe('Yes');
    expect(form.getRadioGroup('size').getOptions()).toEqual(['S', 'M', 'L']);
  });

  it.each([
    ['date', undefined, 'AFDate_KeystrokeEx("mm/dd/yyyy");', 'AFDate_FormatEx("mm/dd/yyyy");'],
    ['number', undefined, 'AFNumber_Keystroke(0, 1, 0, 0, "", true);', undefined],
    [
      'text',
      'currency',
      'AFNumber_Keystroke(2, 0, 0, 0, "$", true);',
      'AFNumber_Format(2, 0, 0, 0, "$", true);',
    ],
    ['text', 'email', undefined, undefined],
  ] as const)('gives a %s field with format %s its scripts', async (kind, format, k, f) => {
    const form = await written([{ ...textField(), kind, ...(format ? { format } : {}) }]);
    const aa = form.getFields()[0]!.acroField.dict.lookupMaybe(PDFName.of('AA'), PDFDict);
    const script = (key: string) =>
      (
        aa?.lookupMaybe(PDFName.of(key), PDFDict)?.get(PDFName.of('JS')) as PDFString | undefined
      )?.decodeText();
    expect([script('K'), script('F')]).toEqual([k, f]);
  });

  it('lays three radio options 20 pt apart in a 60 pt box; signature fields get no field', async () => {
    const form = await written([
      { ...textField(), kind: 'radio', options: ['A', ' ', 'B', 'C'], h: 60 },
      { ...textField(), id: 'a-sig', kind: 'signature', required: true },
    ]);
    const widgets = form.getRadioGroup('customer').acroField.getWidgets();
    // Centres 20 pt apart from the first row's; pdf-lib grows each by its 1 pt border.
    const centres = widgets.map((w) => w.getRectangle().y + w.getRectangle().height / 2);
    expect(centres).toEqual([792 - 530, 792 - 550, 792 - 570]);
    expect(widgets.map((w) => w.getRectangle().width)).toEqual([15, 15, 15]);
    expect(form.getFields()).toHaveLength(1);
  });

  it('borders fields in their signer colour only when two signers share the form', async () => {
    const one = await written([{ ...textField(), signer: 'A', signerColor: '#ff0000' }]);
    expect(one.getFields()[0]!.acroField.getWidgets()[0]!.dict.has(PDFName.of('MK'))).toBe(false);
    const two = await written([
      { ...textField(), signer: 'A', signerColor: '#ff0000' },
      { ...textField(), id: 'a-b', label: 'Other', signer: 'B', signerColor: 'bad' },
    ]);
    const borders = two
      .getFields()
      .map((f) =>
        f.acroField
          .getWidgets()[0]!
          .dict.lookup(PDFName.of('MK'), PDFDict)
          .lookup(PDFName.of('BC'), PDFArray)
          .toString(),
      );
    expect(borders).toEqual(['[ 1 0 0 ]', '[ 0.62 0.66 0.72 ]']);
  });
});

describe('reattachCopiedFields', () => {
  it('lists each copied field once, a kid field through its top-level field, and runs idempotently', async () => {
    const source = await PDFDocument.load(await foreignForm());
    // Make "name" the kid of a parent field "person".
    const nameField = source.getForm().getTextField('name').acroField;
    const parent = source.context.obj({ T: PDFString.of('person'), Kids: [nameField.ref] });
    const parentRef = source.context.register(parent);
    nameField.dict.set(PDFName.of('Parent'), parentRef);
    const out = await PDFDocument.create();
    for (const page of await out.copyPages(source, [0])) out.addPage(page);
    reattachCopiedFields(out);
    reattachCopiedFields(out);
    const names = out
      .getForm()
      .acroForm.getFields()
      .map(([field]) => field.getPartialName());
    expect(names).toEqual(['person', 'agree', 'size', 'colour', 'go', 'thin']);
  });

  it('leaves a document without widgets without a form', async () => {
    const doc = await PDFDocument.load(await makePdf());
    reattachCopiedFields(doc);
    expect(doc.catalog.has(PDFName.of('AcroForm'))).toBe(false);
  });
});

// The button states as the LaTeX writer spells them.
const DAY = '\\376\\377\\000D\\000a\\000y';
const NIGHT = '\\376\\377\\000N\\000i\\000g\\000h\\000t';

describe('applyFormValues on a radio group split over fields of one name', () => {
  it('chooses the button whose spelled-out state is the value and turns the others off', async () => {
    const latex = new Uint8Array(
      readFileSync(new URL('../../testing/fixtures/hyperref-radio.pdf', import.meta.url)),
    );
    const saved = await loadPdf(await applyFormValues(latex, { Crew: 'Night' }));
    const buttons = (await (await saved.getPage(1)).getAnnotations()) as {
      fieldName?: string;
      buttonValue?: string;
      fieldValue?: string;
    }[];
    expect(
      buttons.filter((b) => b.fieldName === 'Crew').map((b) => [b.buttonValue, b.fieldValue]),
    ).toEqual([
      [DAY, 'Off'],
      [NIGHT, NIGHT],
    ]);
  });
});

describe('the appearances a save leaves', () => {
  const NEED_APPEARANCES = PDFName.of('NeedAppearances');
  const acroFormOf = (doc: PDFDocument) => doc.catalog.lookup(PDFName.of('AcroForm'), PDFDict);
  const appearanceString = (field: PDFField) =>
    (field.acroField.dict.lookup(PDFName.of('DA')) as PDFString).decodeText();
  /** The lines of text the field's first widget draws, each with its baseline's height in the box. */
  function drawnLines(field: PDFField): { text: string; y: number }[] {
    const normal = field.acroField.getWidgets()[0]!.getAppearances()!.normal as PDFRawStream;
    const content = new TextDecoder('latin1').decode(decodePDFRawStream(normal).decode());
    return [...content.matchAll(/1 0 0 1 [-\d.]+ ([-\d.]+) Tm\s*<([0-9A-F]*)> Tj/g)].map(
      ([, y, hex]) => ({
        y: Number(y),
        text: String.fromCharCode(...(hex!.match(/../g) ?? []).map((h) => parseInt(h, 16))),
      }),
    );
  }
  /** Every font a field's appearance string names is one the form defines. */
  function expectFontsDefined(doc: PDFDocument) {
    const fonts = acroFormOf(doc)
      .lookup(PDFName.of('DR'), PDFDict)
      .lookup(PDFName.of('Font'), PDFDict);
    for (const field of doc.getForm().getFields()) {
      for (const [, name] of appearanceString(field).matchAll(/\/(\S+) [\d.]+ Tf/g)) {
        expect(fonts.has(PDFName.of(name!)), `${field.getName()} names ${name}`).toBe(true);
      }
    }
  }

  it('draws a tall built text field at the size the fill layer shows, its text wrapped inside the box', async () => {
    const notes: FormFieldAnnot = { ...textField(), label: 'Notes', h: 80, w: 220 };
    const choice: FormFieldAnnot = {
      ...textField(),
      id: 'a-trade',
      label: 'Trade',
      kind: 'dropdown',
      options: ['Roofer', 'Glazier'],
      y: 400,
      h: 20,
    };
    const doc = await PDFDocument.load(
      await savedBytes(await makePdf(), [notes, choice], {
        notes: 'Left rear track worn through at the outer edge and the seal is loose',
        trade: 'Glazier',
      }),
    );
    const field = doc.getForm().getTextField('notes');
    expect(appearanceString(field)).toMatch(/ 14 Tf/);
    const lines = drawnLines(field);
    expect(lines.length).toBeGreaterThanOrEqual(2);
    // Top to bottom, every line inside the box.
    expect(lines.every(({ y }, i) => y > 0 && y < 80 && (i === 0 || y < lines[i - 1]!.y))).toBe(
      true,
    );
    expect(lines.map((l) => l.text).join(' ')).toBe(
      'Left rear track worn through at the outer edge and the seal is loose',
    );
    // 0.6 of its 20 pt, as the fill layer shows it.
    const trade = doc.getForm().getDropdown('trade');
    expect(appearanceString(trade)).toMatch(/ 12 Tf/);
    expect(drawnLines(trade).map((l) => l.text)).toEqual(['Glazier']);
    expectFontsDefined(doc);
    expect(acroFormOf(doc).has(NEED_APPEARANCES)).toBe(false);
  });

  it('stops asking viewers to draw a filled form that did, once every field is drawn for its value', async () => {
    const source = await PDFDocument.load(await foreignForm());
    acroFormOf(source).set(NEED_APPEARANCES, PDFBool.True);
    const doc = await PDFDocument.load(
      await applyFormValues(await source.save(), { size: 'L', colour: 'Red' }),
    );
    expect(acroFormOf(doc).has(NEED_APPEARANCES)).toBe(false);
    expectFontsDefined(doc);
    expect(drawnLines(doc.getForm().getDropdown('colour')).map((l) => l.text)).toEqual(['Red']);
    // Buttons name ZapfDingbats, which the form now defines, rather than a placeholder.
    expect(appearanceString(doc.getForm().getRadioGroup('size'))).toMatch(/\/ZaDb 0 Tf/);
  });

  it('leaves a field it cannot draw to the viewers, and draws the others', async () => {
    vi.spyOn(PDFTextField.prototype, 'defaultUpdateAppearances').mockImplementation(() => {
      throw new Error('no glyphs');
    });
    const doc = await PDFDocument.load(
      await applyFormValues(await foreignForm(), { name: 'Ø', colour: 'Blue' }),
    );
    expect(acroFormOf(doc).lookup(NEED_APPEARANCES)).toBe(PDFBool.True);
    expect(drawnLines(doc.getForm().getDropdown('colour')).map((l) => l.text)).toEqual(['Blue']);
    expect(console.warn).toHaveBeenCalledWith('could not draw form field name', expect.anything());
  });
});
