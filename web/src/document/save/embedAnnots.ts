// The saved-PDF format as one pipeline of steps over an editable document:
// strip the old copies, attach the sidecar, write the native copies and the
// form fields, drop what nothing refers to, serialise.

import { PDFDocument } from '@cantoo/pdf-lib';
import type { FormValue } from '../../stores/docStore';
import { fillFormValues } from '../forms/formValues';
import {
  removeBuiltFields,
  removeNativeFields,
  valuesForBuiltFields,
  writeFormFields,
} from '../forms/formWriter';
import { isSigningField, showsLabel, type Annot } from '../../markup';
import { writeNativeAnnots } from './nativeAnnots';
import { pruneUnreferenced } from './prune';
import { LOAD_OPTIONS, SAVE_OPTIONS } from './saveOptions';
import { attachSidecar, removeSidecar, stripNativeAnnots } from './sidecar';
import { NO_KEPT_MARKUPS, type KeptMarkups } from './sidecarReading';
import { baselineOf, updateAfter } from './update';
import { pagesDrawnAsSaved } from './copiesAsSaved';
import { phase } from '../phases';

export interface EmbedOptions {
  /**
   * The file's sidecar could not be read: it and the native copies it
   * describes stay as they are, and no second sidecar is added.
   */
  keepOldSidecar?: boolean;
  /** Records of the file's sidecar this version cannot show: written back as they came, with their native copies. */
  kept?: KeptMarkups;
  /** Names of the document's own fields that were taken over as markups and deleted since. */
  removedFields?: readonly string[];
}

/** Fill-in fields are shown by their AcroForm widgets; only labels and signing places are drawn. */
function needsNativeCopy(annot: Annot): boolean {
  return annot.type !== 'formfield' || isSigningField(annot) || showsLabel(annot);
}

/** Writes the markups in: the old copies and sidecar out, the sidecar, native copies and built fields in. */
async function writeMarkups(
  doc: PDFDocument,
  annots: readonly Annot[],
  options: EmbedOptions,
): Promise<void> {
  const { keepOldSidecar = false, kept = NO_KEPT_MARKUPS } = options;
  let asSaved = new Set<number>();
  if (!keepOldSidecar) {
    asSaved = await phase('save: find the pages drawn as saved', () =>
      pagesDrawnAsSaved(doc, annots, needsNativeCopy, kept.ids),
    );
    await phase('save: take the old copies out', () => {
      stripNativeAnnots(doc, kept.ids, asSaved);
      removeSidecar(doc);
    });
    if (annots.length + kept.texts.length > 0) {
      await phase('save: attach the markups', () => attachSidecar(doc, annots, kept.texts));
    }
  }
  await phase('save: take the built fields out', () => {
    removeBuiltFields(doc);
    removeNativeFields(doc, options.removedFields ?? []);
  });
  if (annots.length > 0) {
    await phase('save: draw the native copies', () =>
      writeNativeAnnots(
        doc,
        annots.filter((a) => needsNativeCopy(a) && !asSaved.has(a.page)),
      ),
    );
    await phase('save: write the built fields', () => writeFormFields(doc, annots));
  }
}

/**
 * The bytes Save writes: the markups embedded, then the typed form values filled in, in one pass over one parse.
 * With `asUpdate` the bytes are the file's own as they are on disk, and what the save changed is appended to them
 * as an update where the file allows one; otherwise, and where it does not, the whole file is written anew.
 */
export async function savedBytes(
  bytes: Uint8Array,
  annots: readonly Annot[],
  formValues: Readonly<Record<string, FormValue>>,
  options: EmbedOptions = {},
  asUpdate = false,
): Promise<Uint8Array> {
  const doc = await phase('save: load', () => PDFDocument.load(bytes, LOAD_OPTIONS));
  const baseline = asUpdate
    ? await phase('save: note how the objects read', () => baselineOf(doc))
    : null;
  await writeMarkups(doc, annots, options);
  if (Object.keys(formValues).length > 0) {
    await fillFormValues(doc, valuesForBuiltFields(doc, annots, formValues));
  }
  await phase('save: drop unused objects', () => pruneUnreferenced(doc));
  return phase(
    'save: serialise',
    () => (baseline && updateAfter(doc, bytes, baseline)) ?? doc.save(SAVE_OPTIONS),
  );
}

/** The saved-PDF format without form values. */
export const embedAnnots = (
  bytes: Uint8Array,
  annots: readonly Annot[],
  options: EmbedOptions = {},
): Promise<Uint8Array> => savedBytes(bytes, annots, {}, options);
