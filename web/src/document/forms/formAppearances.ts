// Every field a save writes or fills leaves with an appearance drawn for its
// value, and every font its appearance string names is defined in the form:
// viewers then show the saved look as it is, and none of them has to guess
// (a file that asks viewers to draw the fields themselves gets what poppler
// draws with an undefined font, which is nothing).

import {
  PDFBool,
  PDFDict,
  PDFDropdown,
  PDFName,
  PDFOptionList,
  PDFRef,
  PDFStream,
  PDFString,
  PDFHexString,
  PDFTextField,
  type PDFDocument,
  type PDFField,
  type PDFFont,
  type PDFForm,
} from '@cantoo/pdf-lib';
import { standardEncodes } from '../../fonts/textFace';

const NEED_APPEARANCES = PDFName.of('NeedAppearances');
const DA = PDFName.of('DA');
const FONT = PDFName.of('Font');
/** The font name pdf-lib writes into the appearance string of a button it drew. */
const PLACEHOLDER_FONT = 'dummy__noop';
/** Fonts that appearance strings name by their customary short names. */
const STANDARD_FONTS: Record<string, { BaseFont: string; Encoding?: string }> = {
  ZaDb: { BaseFont: 'ZapfDingbats' },
  Helv: { BaseFont: 'Helvetica', Encoding: 'WinAnsiEncoding' },
};
const FONT_IN_DA = /\/([^\s/()<>[\]{}%]+)\s+[-+\d.]+\s+Tf/g;

/** Fields whose look is drawn from their value rather than picked from drawn states. */
const drawnFromValue = (field: PDFField) =>
  field instanceof PDFTextField || field instanceof PDFDropdown || field instanceof PDFOptionList;

function textOf(value: unknown): string | undefined {
  return value instanceof PDFString || value instanceof PDFHexString
    ? value.decodeText()
    : undefined;
}

/** The text a value-drawn field shows: its value, or its options. */
function shownText(field: PDFField): string {
  if (field instanceof PDFTextField) return field.getText() ?? '';
  if (field instanceof PDFDropdown || field instanceof PDFOptionList) {
    return [...field.getSelected(), ...field.getOptions()].join('\n');
  }
  return '';
}

/** The normal appearance streams of a widget: one, or one per state. */
function normalStreams(widget: PDFDict): PDFStream[] {
  const normal = widget.lookupMaybe(PDFName.of('AP'), PDFDict)?.lookup(PDFName.of('N'));
  if (normal instanceof PDFStream) return [normal];
  if (!(normal instanceof PDFDict)) return [];
  return normal.values().flatMap((state) => {
    const stream = widget.context.lookup(state);
    return stream instanceof PDFStream ? [stream] : [];
  });
}

/** The font an appearance stream of the widget holds under that name, if any. */
function fontInAppearance(widget: PDFDict, name: PDFName): PDFRef | PDFDict | undefined {
  for (const stream of normalStreams(widget)) {
    const fonts = stream.dict
      .lookupMaybe(PDFName.of('Resources'), PDFDict)
      ?.lookupMaybe(FONT, PDFDict);
    const font = fonts?.get(name);
    if (font instanceof PDFRef || font instanceof PDFDict) return font;
  }
  return undefined;
}

function formFonts(doc: PDFDocument, acroForm: PDFDict): PDFDict {
  let resources = acroForm.lookupMaybe(PDFName.of('DR'), PDFDict);
  if (!resources) {
    resources = doc.context.obj({});
    acroForm.set(PDFName.of('DR'), resources);
  }
  let fonts = resources.lookupMaybe(FONT, PDFDict);
  if (!fonts) {
    fonts = doc.context.obj({});
    resources.set(FONT, fonts);
  }
  return fonts;
}

/**
 * Gives every font that a field's or widget's appearance string names a
 * definition in the form's resources: the font its drawn appearance uses
 * under that name, else the standard font of a customary short name. The
 * placeholder pdf-lib names for buttons becomes ZapfDingbats, which is what
 * viewers draw check marks and dots with.
 */
function defineNamedFonts(doc: PDFDocument, form: PDFForm, acroForm: PDFDict): void {
  const fonts = formFonts(doc, acroForm);
  for (const field of form.getFields()) {
    const widgets = field.acroField.getWidgets().map((widget) => widget.dict);
    for (const dict of [field.acroField.dict, ...widgets]) {
      let appearance = textOf(dict.lookup(DA));
      if (appearance === undefined) continue;
      if (appearance.includes(`/${PLACEHOLDER_FONT} `)) {
        appearance = appearance.replace(`/${PLACEHOLDER_FONT} `, '/ZaDb ');
        dict.set(DA, PDFString.of(appearance));
      }
      for (const [, fontName] of appearance.matchAll(FONT_IN_DA)) {
        const name = PDFName.of(fontName!);
        if (fonts.has(name)) continue;
        const drawn = widgets.map((widget) => fontInAppearance(widget, name)).find(Boolean);
        const standard = STANDARD_FONTS[fontName!];
        if (drawn) fonts.set(name, drawn);
        else if (standard) {
          fonts.set(
            name,
            doc.context.register(doc.context.obj({ Type: 'Font', Subtype: 'Type1', ...standard })),
          );
        }
      }
    }
  }
}

/**
 * Draws the appearance of every field that was changed or has none, and of
 * every value-drawn field when the file asked viewers to draw them itself;
 * then defines the fonts the appearances name. Viewers are asked to draw the
 * fields themselves only where a field could not be drawn here.
 */
export function settleFormAppearances(doc: PDFDocument, unicodeFace: PDFFont | null = null): void {
  const acroForm = doc.catalog.lookupMaybe(PDFName.of('AcroForm'), PDFDict);
  if (!acroForm) return;
  const form = doc.getForm();
  const viewersDraw = acroForm.lookup(NEED_APPEARANCES) === PDFBool.True;
  let undrawn = false;
  for (const field of form.getFields()) {
    try {
      if (field.needsAppearancesUpdate() || (viewersDraw && drawnFromValue(field))) {
        const drawsUnicode = unicodeFace && !standardEncodes(shownText(field));
        field.defaultUpdateAppearances(drawsUnicode ? unicodeFace : form.getDefaultFont());
      }
    } catch (error) {
      undrawn = true;
      console.warn(`could not draw form field ${field.getName()}`, error);
    }
  }
  defineNamedFonts(doc, form, acroForm);
  if (undrawn) acroForm.set(NEED_APPEARANCES, PDFBool.True);
  else acroForm.delete(NEED_APPEARANCES);
}
