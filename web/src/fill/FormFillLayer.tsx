// The form-fill layer of a page: one input over each field box, the
// document's own widgets and the fields built on the page, holding the tab's
// form values, which Save writes into the PDF.

import { memo, useEffect, useMemo, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { getPageFormFields, type FormWidget } from '../document/forms/formWidgets';
import { FONT_CSS, fontKeyOf, DEFAULT_FONT_KEY } from '../fonts/fontTable';
import { boxSignedOver, tabOrderKey, type Annot, type Box, type FormFieldAnnot } from '../markup';
import { SignFieldDialog } from '../panels/signatures/SignFieldDialog';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore, type FormValue } from '../stores/docStore';
import type { PageLayerProps } from '../viewer/pageLayers';
import { fillEntries, type FillEntry } from './fillEntries';
import { FillInput } from './FillInput';

const NO_ANNOTS: Annot[] = [];

/** The page's built fields in the document's tab order. */
function builtFieldsOf(annots: readonly Annot[], page: number): FormFieldAnnot[] {
  return annots
    .filter((annot): annot is FormFieldAnnot => annot.type === 'formfield' && annot.page === page)
    .sort((a, b) => tabOrderKey(a) - tabOrderKey(b));
}

const unset = (value: FormValue) => value === '' || value === false || value === 'Off';

/**
 * Widgets whose names hold no value yet start with the value the file
 * carries, leaving the tab saved; of several widgets of one name, one that
 * is set speaks for them all.
 */
function seedValues(tabId: string, widgets: readonly FormWidget[]): void {
  const docs = useDocStore.getState();
  const values = docs.docs[tabId]?.formValues;
  if (!values) return;
  const seeds = new Map<string, FormValue>();
  for (const widget of widgets) {
    const earlier = seeds.get(widget.name);
    if (earlier === undefined || unset(earlier)) seeds.set(widget.name, widget.initial);
  }
  for (const [name, value] of seeds) {
    if (!Object.hasOwn(values, name)) docs.setFormValue(tabId, name, value, false);
  }
}

/** Background and ring of an input, by signer when the page has several, else by the highlight setting. */
function tint(entry: FillEntry, severalSigners: boolean, highlight: boolean): CSSProperties {
  if (severalSigners && entry.signerColor) {
    const color = entry.signerColor;
    return {
      background: `${color}${highlight ? '18' : '08'}`,
      boxShadow: `inset 0 0 0 1px ${color}${highlight ? '55' : '2a'}`,
    };
  }
  if (highlight) {
    return {
      background: 'rgba(59, 130, 246, 0.055)',
      boxShadow: 'inset 0 0 0 1px rgba(71, 85, 105, 0.38)',
    };
  }
  return { background: 'transparent' };
}

function FieldLabel({ entry, scale }: { entry: FillEntry; scale: number }) {
  const { rect } = entry;
  const size = (entry.labelSize ?? 9) * scale;
  const font = FONT_CSS[fontKeyOf(entry.labelFont) ?? DEFAULT_FONT_KEY];
  const place: CSSProperties =
    entry.kind === 'checkbox'
      ? {
          left: (rect.x + rect.w + 5) * scale,
          top: rect.y * scale,
          height: rect.h * scale,
          display: 'flex',
          alignItems: 'center',
        }
      : { left: rect.x * scale, bottom: `calc(100% - ${(rect.y - 3) * scale}px)` };
  return (
    <span
      className="pointer-events-none absolute whitespace-nowrap select-none"
      style={{
        ...place,
        color: '#374151',
        fontSize: size,
        fontFamily: font,
        fontWeight: entry.labelBold ? 700 : 400,
        fontStyle: entry.labelItalic ? 'italic' : 'normal',
        lineHeight: 1,
      }}
    >
      {entry.label}
      {entry.required && <span style={{ color: '#dc2626' }}> *</span>}
    </span>
  );
}

export const FormFillLayer = memo(function FormFillLayer({
  tabId,
  pageNumber,
  scale,
  pictureKey,
  rendered,
}: PageLayerProps) {
  const annots = useAnnotStore((state) => state.annots[tabId] ?? NO_ANNOTS);
  const formsMode = useAppStore((state) => state.markupOpen && state.panelMode === 'forms');
  const highlight = useAppStore((state) => state.highlightFields);
  const [widgets, setWidgets] = useState<FormWidget[]>([]);
  const [invalid, setInvalid] = useState<Readonly<Record<string, boolean>>>({});
  const [signing, setSigning] = useState<{ rect: Box; initials: boolean } | null>(null);

  // Read once the page is drawn: pages a fast scroll passes ask the worker for nothing.
  const drawn = rendered !== null;

  useEffect(() => {
    if (!drawn) return;
    let current = true;
    getPageFormFields(tabId, pageNumber).then(
      (list) => {
        if (!current) return;
        setWidgets(list);
        seedValues(tabId, list);
      },
      // A failed read keeps the widgets already shown.
      (error: unknown) => console.warn('Could not read the page form fields', error),
    );
    return () => {
      current = false;
    };
  }, [tabId, pageNumber, pictureKey, drawn]);

  const built = useMemo(() => builtFieldsOf(annots, pageNumber), [annots, pageNumber]);
  const entries = useMemo(() => fillEntries(widgets, built), [widgets, built]);
  if (entries.length === 0) return null;

  const severalSigners = new Set(entries.flatMap((e) => e.signerColor ?? [])).size > 1;
  const setValidity = (name: string, bad: boolean) =>
    setInvalid((flags) => (Boolean(flags[name]) === bad ? flags : { ...flags, [name]: bad }));

  return (
    <div className="form-fill-layer pointer-events-none absolute inset-0 z-[2]">
      {entries.map((entry, i) => {
        const signing_ = entry.kind === 'signature' || entry.kind === 'initials';
        if (signing_ && boxSignedOver(pageNumber, entry.rect, annots)) return null;
        return (
          <FillInput
            key={`${entry.name}-${i}`}
            tabId={tabId}
            entry={entry}
            scale={scale}
            formsMode={formsMode}
            invalid={Boolean(invalid[entry.name])}
            tint={tint(entry, severalSigners, highlight)}
            onValidity={setValidity}
            onSign={() => setSigning({ rect: entry.rect, initials: entry.kind === 'initials' })}
          />
        );
      })}
      {!formsMode &&
        entries.map((entry, i) =>
          entry.showLabel && entry.label ? (
            <FieldLabel key={`label-${entry.name}-${i}`} entry={entry} scale={scale} />
          ) : null,
        )}
      {signing &&
        // Over the whole window, not inside the page's layers.
        createPortal(
          <SignFieldDialog
            tabId={tabId}
            page={pageNumber}
            rect={signing.rect}
            initialsOnly={signing.initials}
            onClose={() => setSigning(null)}
          />,
          document.body,
        )}
    </div>
  );
});
