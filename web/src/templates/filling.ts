// A template always opens as a copy filled with the company kit (kitFill.ts), written by the PDF writer worker.

import { errorText } from '../document/names';
import { runWriter } from '../document/writer/client';
import { readBuilderFonts } from '../fonts/windowsFontLoader';
import { openPdfBytes } from '../document/open';
import { loadKit } from '../kit/companyKit';
import { useAppStore } from '../stores/appStore';
import { MY_TEMPLATES, type TemplateEntry } from './library';
import { readFileBytes } from '../native';

/** The template's bytes filled with the company kit; only a template that cannot be read fails. */
export async function fillTemplateCopy(entry: TemplateEntry): Promise<Uint8Array> {
  const [original, kit] = await Promise.all([readFileBytes(entry.path), loadKit()]);
  // The user's own templates are already theirs: only the shipped ones get the logo.
  const logo = entry.category !== MY_TEMPLATES;
  const fonts = await readBuilderFonts(kit);
  return runWriter('fillWithKit', { bytes: original, fileName: entry.file, kit, logo, fonts }, [
    original.buffer,
  ]);
}

/** Opens a filled copy in a new unsaved tab (the start page's cards). */
export async function openTemplate(entry: TemplateEntry): Promise<void> {
  try {
    await openPdfBytes(await fillTemplateCopy(entry), `${entry.name}.pdf`);
  } catch (error) {
    useAppStore.getState().showToast(`Could not open template: ${errorText(error)}`);
  }
}
