// The sign buttons over a page's signature and initials fields, the PDF's own
// and those built on the page; a field a signature covers is signed and shows
// none. A button opens "Sign this field".

import { memo, useEffect, useMemo, useState } from 'react';
import { createPortal } from 'react-dom';
import { getPageFormFields } from '../../document/forms/formValues';
import { boxSignedOver, fieldNameOf, isSigningField, type Annot, type Box } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { SignFieldDialog } from './SignFieldDialog';

interface SigningField {
  name: string;
  rect: Box;
  initials: boolean;
}

const NO_ANNOTS: Annot[] = [];
const CAPTION = '#f59e0b';

function builtFields(annots: readonly Annot[], page: number): SigningField[] {
  return annots.flatMap((annot) =>
    annot.type === 'formfield' && annot.page === page && isSigningField(annot)
      ? [
          {
            name: fieldNameOf(annot),
            rect: { x: annot.x, y: annot.y, w: annot.w, h: annot.h },
            initials: annot.kind === 'initials',
          },
        ]
      : [],
  );
}

export const SignFieldLayer = memo(function SignFieldLayer({
  tabId,
  pageNumber,
  scale,
  version,
}: {
  tabId: string;
  pageNumber: number;
  scale: number;
  version: number;
}) {
  const annots = useAnnotStore((state) => state.annots[tabId] ?? NO_ANNOTS);
  const formsMode = useAppStore((state) => state.markupOpen && state.panelMode === 'forms');
  const [native, setNative] = useState<SigningField[]>([]);
  const [signing, setSigning] = useState<SigningField | null>(null);

  useEffect(() => {
    let current = true;
    getPageFormFields(tabId, pageNumber).then(
      (widgets) => {
        if (!current) return;
        setNative(
          widgets
            .filter((widget) => widget.kind === 'signature' && !widget.readOnly)
            .map((widget) => ({ name: widget.name, rect: widget.rect, initials: false })),
        );
      },
      (error: unknown) => console.error('Could not read the form fields of the page', error),
    );
    return () => {
      current = false;
    };
  }, [tabId, pageNumber, version]);

  const fields = useMemo(() => {
    const built = builtFields(annots, pageNumber);
    const names = new Set(built.map((field) => field.name));
    return [...native.filter((field) => !names.has(field.name)), ...built].filter(
      (field) => !boxSignedOver(pageNumber, field.rect, annots),
    );
  }, [native, annots, pageNumber]);

  if (fields.length === 0 && !signing) return null;
  return (
    <div className="sign-field-layer pointer-events-none absolute inset-0 z-[2]">
      {fields.map((field) => {
        const { x, y, w, h } = field.rect;
        return (
          <button
            key={`${field.name}-${x}-${y}`}
            type="button"
            title={`Sign: ${field.name}`}
            data-sign-field={field.name}
            className="pointer-events-auto absolute grid place-items-center overflow-hidden italic"
            style={{
              left: x * scale,
              top: y * scale,
              width: w * scale,
              height: h * scale,
              color: CAPTION,
              fontFamily: "Georgia, 'Times New Roman', serif",
              fontSize: Math.min(13 * scale, h * scale * 0.4),
              background: 'rgba(59, 130, 246, 0.055)',
              boxShadow: 'inset 0 0 0 1px rgba(71, 85, 105, 0.38)',
            }}
            onClick={() => setSigning(field)}
          >
            {formsMode ? null : field.initials ? 'Initials' : '✕ Sign here'}
          </button>
        );
      })}
      {signing
        ? // Over the whole window, not inside the page's layers.
          createPortal(
            <SignFieldDialog
              tabId={tabId}
              page={pageNumber}
              rect={signing.rect}
              initialsOnly={signing.initials}
              onClose={() => setSigning(null)}
            />,
            document.body,
          )
        : null}
    </div>
  );
});
