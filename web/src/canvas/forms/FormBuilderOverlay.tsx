// The form-building layer of one page in forms mode: it takes every pointer
// of the page, draws the page's fields with the grid, guides, tab numbers and
// the selected field's handles and bar, adopts the page's own form fields and
// reads its printed boxes for each document version.

import { Copy, Settings2, Trash2 } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useRef } from 'react';
import { getPageFormFields } from '../../document/forms/formWidgets';
import { FONT_CSS, fontKeyOf } from '../../fonts/fontTable';
import {
  editingOf,
  isSigningField,
  tabOrderKey,
  type Annot,
  type Box,
  type FormFieldAnnot,
} from '../../markup';
import { selectionOf, useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useDocStore } from '../../stores/docStore';
import type { PageLayerProps } from '../../viewer/pageLayers';
import { DashedFrame, GridLayer, GuidesLayer } from '../layers';
import { FIELD_HANDLE_ATTR } from '../tools/fields';
import { useFieldTool } from '../tools/useCanvasTool';
import { widgetsToAdopt } from './adoption';
import { duplicateFormField } from './fieldFactories';
import { pageFields } from './placement';
import { detectPrintedBoxes } from './printedBoxes';

export const FIELD_LABEL_INPUT_ATTR = 'data-field-label-input';

const ACCENT = '#f59e0b';
const NO_ANNOTS: Annot[] = [];

/** The builder over a page while the side panel is open in forms mode. */
export function FormBuilderLayer(props: PageLayerProps) {
  const forms = useAppStore((state) => state.markupOpen && state.panelMode === 'forms');
  return forms ? <FormBuilderOverlay {...props} /> : null;
}

const fieldColor = (field: FormFieldAnnot) =>
  isSigningField(field) ? ACCENT : (field.signerColor ?? '#3b82f6');

/** Each field's place in the tab order, counted from 1. */
function tabNumbers(annots: readonly Annot[]): Map<string, number> {
  const fields = annots.filter((a): a is FormFieldAnnot => a.type === 'formfield');
  const order = fields
    .map((field, index) => ({ field, index }))
    .sort((a, b) => tabOrderKey(a.field) - tabOrderKey(b.field) || a.index - b.index);
  return new Map(order.map(({ field }, i) => [field.id, i + 1]));
}

const FieldShape = memo(function FieldShape(props: {
  field: FormFieldAnnot;
  selected: boolean;
  scale: number;
  tabNumber: number | null;
}) {
  const { field, selected, scale, tabNumber } = props;
  const color = fieldColor(field);
  const px = (n: number) => n / scale;
  const rows = field.options?.length ?? 0;
  const rowH = field.h / Math.max(1, rows);
  const labelSize = field.labelSize ?? 9;
  const printedLabel = field.showLabel && field.label;
  return (
    <g data-field-id={field.id} data-field-kind={field.kind}>
      <rect
        x={field.x}
        y={field.y}
        width={field.w}
        height={field.h}
        fill={selected ? `${color}14` : 'transparent'}
        stroke={color}
        strokeWidth={px(selected ? 1.8 : 1.2)}
        strokeDasharray={`${px(4)} ${px(3)}`}
        style={{ cursor: 'move' }}
      />
      <g pointerEvents="none">
        {isSigningField(field) ? (
          <text
            x={field.x + field.w / 2}
            y={field.y + field.h / 2}
            textAnchor="middle"
            dominantBaseline="central"
            fontStyle="italic"
            fontSize={Math.min(11, 0.35 * field.h)}
            fontFamily="Georgia, 'Times New Roman', serif"
            fill={color}
          >
            {field.kind === 'signature' ? '✕ Sign here' : 'Initials'}
          </text>
        ) : null}
        {field.kind === 'radio'
          ? (field.options ?? []).map((option, i) => {
              const r = Math.min(5, 0.3 * rowH);
              const cy = field.y + rowH * i + rowH / 2;
              return (
                <g key={i}>
                  <circle
                    cx={field.x + r + 3}
                    cy={cy}
                    r={r}
                    fill="none"
                    stroke={color}
                    strokeWidth={px(1)}
                  />
                  <text
                    x={field.x + 2 * r + 7}
                    y={cy}
                    dominantBaseline="central"
                    fontSize={Math.min(9, 0.5 * rowH)}
                    fill={color}
                  >
                    {option}
                  </text>
                </g>
              );
            })
          : null}
        {printedLabel ? (
          <text
            x={field.kind === 'checkbox' ? field.x + field.w + 5 : field.x}
            y={field.kind === 'checkbox' ? field.y + field.h / 2 + 0.35 * labelSize : field.y - 3}
            fontSize={labelSize}
            fontWeight={field.labelBold ? 700 : 400}
            fontStyle={field.labelItalic ? 'italic' : undefined}
            fontFamily={FONT_CSS[fontKeyOf(field.labelFont ?? 'helvetica') ?? 'helvetica']}
            fill="#374151"
          >
            {field.label}
            {field.required ? <tspan fill="#dc2626"> *</tspan> : null}
          </text>
        ) : field.label || !isSigningField(field) ? (
          <text
            x={field.x}
            y={field.y - px(3)}
            fontSize={px(9)}
            fontWeight={600}
            fontFamily="Helvetica, Arial, sans-serif"
            fill={color}
            stroke="white"
            strokeWidth={px(2.5)}
            paintOrder="stroke"
          >
            {field.label || field.kind}
          </text>
        ) : null}
        {tabNumber !== null ? (
          <g data-tab-number={tabNumber}>
            <circle cx={field.x + px(9)} cy={field.y + px(9)} r={px(8)} fill={ACCENT} />
            <text
              x={field.x + px(9)}
              y={field.y + px(9)}
              textAnchor="middle"
              dominantBaseline="central"
              fontSize={px(9)}
              fontWeight={700}
              fill="#201503"
            >
              {tabNumber}
            </text>
          </g>
        ) : null}
      </g>
    </g>
  );
});

function FloatingBar(props: {
  tabId: string;
  field: FormFieldAnnot;
  scale: number;
  pageW: number;
}) {
  const { tabId, field, scale, pageW } = props;
  const widthPx = pageW * scale;
  const left = Math.min(Math.max(2, (field.x + field.w) * scale - 76), widthPx - 84);
  const top = Math.max(2, field.y * scale - 30);
  const button = 'grid size-6 place-items-center rounded hover:bg-surface-3';
  return (
    <div
      className="form-field-bar absolute z-10 flex gap-0.5 rounded-md border border-edge bg-surface-2 p-0.5 shadow-md"
      style={{ left, top }}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <button
        type="button"
        title="Duplicate (Alt+drag)"
        className={button}
        onClick={() => {
          const store = useAnnotStore.getState();
          const copy = duplicateFormField(field);
          store.appendAnnots(tabId, [copy], true);
          store.setSelection(tabId, [copy.id]);
        }}
      >
        <Copy size={12} />
      </button>
      <button
        type="button"
        title="Field properties"
        className={button}
        onClick={() => {
          const app = useAppStore.getState();
          app.setPanelMode('forms');
          app.setMarkupOpen(true);
          requestAnimationFrame(() =>
            document.querySelector<HTMLElement>(`[${FIELD_LABEL_INPUT_ATTR}]`)?.focus(),
          );
        }}
      >
        <Settings2 size={12} />
      </button>
      <button
        type="button"
        title="Delete (Del)"
        className={`${button} text-red-600`}
        onClick={() => {
          const store = useAnnotStore.getState();
          store.deleteAnnot(tabId, field.id);
          store.setSelection(tabId, []);
        }}
      >
        <Trash2 size={12} />
      </button>
    </div>
  );
}

/** Adopts the page's own fields and reads its printed boxes, once for each thing the page shows. */
function usePageFormData(tabId: string, pageNumber: number, pictureKey: string) {
  const printedBoxes = useRef<Box[]>([]);
  useEffect(() => {
    let current = true;
    detectPrintedBoxes(tabId, pageNumber, pictureKey).then(
      (boxes) => {
        if (current) printedBoxes.current = boxes;
      },
      (error: unknown) => console.warn('printed-box detection failed', error),
    );
    getPageFormFields(tabId, pageNumber).then(
      (widgets) => {
        if (!current) return;
        const store = useAnnotStore.getState();
        const adopted = widgetsToAdopt(
          widgets,
          pageFields(tabId, pageNumber),
          pageNumber,
          store.signerFor(tabId),
          store.adoptedFields[tabId],
        );
        store.appendAnnots(tabId, adopted);
        store.noteAdoptedFields(
          tabId,
          adopted.flatMap((field) => (field.nativeName ? [field.nativeName] : [])),
        );
      },
      (error: unknown) => console.warn('native form fields not read', error),
    );
    return () => {
      current = false;
    };
  }, [tabId, pageNumber, pictureKey]);
  return printedBoxes;
}

export const FormBuilderOverlay = memo(function FormBuilderOverlay(props: PageLayerProps) {
  const { tabId, pageNumber, scale, pageW, pageH, pictureKey } = props;
  const all = useAnnotStore((state) => state.annots[tabId] ?? NO_ANNOTS);
  const formSel = useAnnotStore((state) => selectionOf(state, tabId));
  const gridVisible = useAppStore((state) => state.gridVisible);
  const gridSnap = useAppStore((state) => state.gridSnap);
  const tabOrderMode = useAppStore((state) => state.tabOrderMode);
  const currentPage = useDocStore((state) => state.docs[tabId]?.currentPage ?? 1);
  const surface = useRef<SVGSVGElement>(null);
  const geometry = { tabId, pageNumber, pageW, pageH, scale };
  const printedBoxes = usePageFormData(tabId, pageNumber, pictureKey);
  const toPagePoint = useCallback(
    (event: { clientX: number; clientY: number }) => {
      const rect = surface.current?.getBoundingClientRect();
      if (!rect) return { x: 0, y: 0 };
      return { x: (event.clientX - rect.left) / scale, y: (event.clientY - rect.top) / scale };
    },
    [scale],
  );
  const gestures = useFieldTool({
    geometry,
    toPagePoint,
    printedBoxes,
    current: currentPage === pageNumber,
  });

  // Markups are picked in markup mode: here the selection keeps its fields only.
  useEffect(() => {
    useAnnotStore.getState().setSelected(tabId, null);
  }, [tabId]);

  const fields = useMemo(
    () => all.filter((a): a is FormFieldAnnot => a.type === 'formfield' && a.page === pageNumber),
    [all, pageNumber],
  );
  const numbers = useMemo(() => (tabOrderMode ? tabNumbers(all) : null), [all, tabOrderMode]);
  const selectedHere = fields.filter((field) => formSel.includes(field.id));
  const single = formSel.length === 1 && selectedHere.length === 1 ? selectedHere[0]! : null;
  const gridOpacity = gridVisible ? 0.55 : gestures.dragging && gridSnap ? 0.4 : 0;
  const px = (n: number) => n / scale;
  const sizeRefs = gestures.guides.flatMap((g) =>
    g.kind === 'size' && g.matchRef ? [g.matchRef] : [],
  );

  return (
    <div className="form-builder-overlay absolute inset-0 z-[4]" {...gestures.dropHandlers}>
      <svg
        ref={surface}
        className="form-builder-surface absolute inset-0 h-full w-full overflow-visible"
        viewBox={`0 0 ${pageW} ${pageH}`}
        preserveAspectRatio="none"
        style={{
          cursor: gestures.cursor,
          touchAction: 'none',
        }}
        {...gestures.handlers}
      >
        <GridLayer id={`grid-${tabId}-${pageNumber}`} w={pageW} h={pageH} opacity={gridOpacity} />
        {fields.map((field) => (
          <FieldShape
            key={field.id}
            field={field}
            selected={formSel.includes(field.id)}
            scale={scale}
            tabNumber={numbers?.get(field.id) ?? null}
          />
        ))}
        {single
          ? editingOf(single)!
              .handles(single)
              .map(({ x, y, cursor, mode }) =>
                mode.kind === 'resize' ? (
                  <rect
                    key={mode.grip}
                    {...{ [FIELD_HANDLE_ATTR]: mode.grip }}
                    x={x - px(3.5)}
                    y={y - px(3.5)}
                    width={px(7)}
                    height={px(7)}
                    fill="white"
                    stroke={ACCENT}
                    strokeWidth={px(1)}
                    style={{ cursor }}
                  />
                ) : null,
              )
          : null}
        <GuidesLayer guides={gestures.guides} w={pageW} h={pageH} scale={scale} />
        {sizeRefs.map((ref, i) => (
          <rect
            key={i}
            x={ref.x}
            y={ref.y}
            width={ref.w}
            height={ref.h}
            fill="none"
            stroke={ACCENT}
            strokeWidth={px(1)}
            pointerEvents="none"
          />
        ))}
        {gestures.marquee ? (
          <rect
            className="field-marquee"
            {...boxAttrs(gestures.marquee)}
            fill="#f59e0b18"
            stroke={ACCENT}
            strokeWidth={px(1)}
            strokeDasharray={`${px(3)} ${px(2)}`}
            pointerEvents="none"
          />
        ) : null}
        {gestures.preview ? (
          <DashedFrame
            className="field-preview"
            box={gestures.preview}
            scale={scale}
            fill="#f59e0b10"
          />
        ) : null}
      </svg>
      {single && !gestures.dragging ? (
        <FloatingBar tabId={tabId} field={single} scale={scale} pageW={pageW} />
      ) : null}
    </div>
  );
});

const boxAttrs = (b: Box) => ({ x: b.x, y: b.y, width: b.w, height: b.h });
