// The interaction layer of one page: its markups drawn through their kinds
// and live to the pointer as the tool allows, the grid, the guides, the
// selection handles, the context menu and the crop tool with its bar. It
// owns no markup data: every change goes through the markup store.

import { memo, useCallback, useMemo, useRef, useState } from 'react';
import { editorOf, labelScale, pageScale, type Annot, type Box } from '../markup';
import { faceMeasure, measureTextWidth } from '../fonts/measure';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useStampStore } from '../stores/stampStore';
import { svgContext } from '../viewer/MarkupRenderer';
import { applyCrop } from './applyCrop';
import type { CropDrag } from './crop';
import { CropBar } from './CropBar';
import { CropShade, GridLayer, GuidesOverlay } from './layers';
import { MarkupContextMenu, type ContextMenuAt } from './MarkupContextMenu';
import { ANNOT_ID_ATTR, MarkupGroups, SelectionHandles } from './MarkupGroups';
import { MovingLayer } from './MovingLayer';
import { layerTakesPointer, markupLive } from './routing';
import { useMarkupDrag, type PagePoint } from './useMarkupDrag';
import { keyboardToDocument, useMarkupKeys } from './useMarkupKeys';
import { commitLabel, commitTextBox, commitTextEdit, labelAnchor } from './editors/commits';
import { EditTextEditor } from './editors/EditTextEditor';
import { LabelEditor } from './editors/LabelEditor';
import { TextBoxEditor } from './editors/TextBoxEditor';
import { CornerDoneButton, DraftLayer } from './tools/DraftLayer';
import { markupReach } from './tools/table';
import { useCanvasTool, type TextEditing } from './tools/useCanvasTool';
import { useTextMarkupTool } from './tools/useTextMarkupTool';
import { BlockOutlines } from './textedit/BlockOutlines';
import { useEditText } from './textedit/useEditText';

const NO_ANNOTS: Annot[] = [];
const HIT_PX = 12;

export interface PageMarkupOverlayProps {
  tabId: string;
  pageNumber: number;
  /** What the page shows (see `pagePictureKey`). */
  pictureKey: string;
  /** CSS pixels per point. */
  scale: number;
  /** The page's displayed size in points. */
  pageW: number;
  pageH: number;
}

export const PageMarkupOverlay = memo(function PageMarkupOverlay(props: PageMarkupOverlayProps) {
  const { tabId, pageNumber, pictureKey, scale, pageW, pageH } = props;
  const all = useAnnotStore((state) => state.annots[tabId] ?? NO_ANNOTS);
  const selectedId = useAnnotStore((state) => pickedMarkup(state, tabId) ?? null);
  const tool = useAnnotStore((state) => state.tool);
  const strokeWidth = useAnnotStore((state) => state.strokeWidth);
  const placing = useStampStore((state) => state.placing !== null);
  const showGrid = useAppStore((state) => state.gridVisible && state.markupOpen);
  const annots = useMemo(() => all.filter((annot) => annot.page === pageNumber), [all, pageNumber]);
  const unit = labelScale(pageW, pageH);
  const showScale = useAnnotStore((state) => state.showScale);
  const svgRef = useRef<SVGSVGElement>(null);
  const [menu, setMenu] = useState<ContextMenuAt | null>(null);
  const [editing, setEditing] = useState<TextEditing | null>(null);

  const toPagePoint = useCallback(
    (event: { clientX: number; clientY: number }): PagePoint => {
      const box = svgRef.current?.getBoundingClientRect();
      if (!box) return { x: 0, y: 0 };
      const clamp = (v: number, max: number) => Math.min(max, Math.max(0, v));
      return {
        x: clamp((event.clientX - box.left) / scale, pageW),
        y: clamp((event.clientY - box.top) / scale, pageH),
      };
    },
    [scale, pageW, pageH],
  );

  const drag = useMarkupDrag({ tabId, pageNumber, pageW, pageH, scale, toPagePoint });
  const editText = useEditText({
    tabId,
    pageNumber,
    pictureKey,
    scale,
    toPagePoint,
    svgRef,
    setEditing,
  });
  const drawing = useCanvasTool({
    tabId,
    pageNumber,
    pageW,
    pageH,
    scale,
    unit,
    toPagePoint,
    editText: editText.handlers,
    editing,
    setEditing,
  });
  const labelEditingId = drawing.labelEditing;
  const context = useMemo(
    () => svgContext(annots, unit, { scale, showScale, selectedId, labelEditingId }),
    [annots, unit, scale, showScale, selectedId, labelEditingId],
  );
  useMarkupKeys(tabId, pageNumber, svgRef, tool);
  useTextMarkupTool({ tabId, pageNumber, scale, pageW, pageH, tool, svgRef });

  const selected = annots.find((annot) => annot.id === selectedId) ?? null;
  const active = layerTakesPointer(tool, placing);
  const hitWidth = Math.max(HIT_PX / scale, 2 * strokeWidth);
  const { crop } = drawing;
  const shownCrop = crop.pending ?? (crop.drag ? spanned(crop.drag) : null);

  const onContextMenu = (event: React.MouseEvent) => {
    const owner = (event.target as Element).closest(`[${ANNOT_ID_ATTR}]`);
    const id = owner?.getAttribute(ANNOT_ID_ATTR);
    if (!id) return;
    const store = useAnnotStore.getState();
    if (!markupLive(store.tool, pickedMarkup(store, tabId) === id, placing)) return;
    event.preventDefault();
    event.stopPropagation();
    store.setSelected(tabId, id);
    setMenu({ x: event.clientX, y: event.clientY, id });
  };

  const layerHandlers = active ? drawing.handlers : {};

  const { labelEditing, setLabelEditing } = drawing;
  const editingAnnot = editing ? annots.find((annot) => annot.id === editing.id) : undefined;
  const labelAnnot = labelEditing ? annots.find((annot) => annot.id === labelEditing) : undefined;
  const label = labelAnnot ? labelAnchor(labelAnnot, scale) : null;

  const commitText = (text: string) => {
    const annot = editingAnnot;
    setEditing(null);
    if (!annot) return;
    const store = useAnnotStore.getState();
    const measure = (line: string) =>
      'fontSize' in annot
        ? measureTextWidth(line, annot.fontSize, annot.fontFamily, annot.bold, annot.italic, text)
        : 0;
    const result = commitTextBox(annot, text, measure);
    if (result.kind === 'delete') store.deleteAnnot(tabId, annot.id);
    if (result.kind === 'update') {
      store.checkpoint(tabId);
      store.updateAnnot(tabId, annot.id, result.patch);
    }
  };

  const commitTextEditText = (text: string) => {
    const annot = editingAnnot;
    setEditing(null);
    if (annot?.type !== 'textedit') return;
    void faceMeasure(annot, text).then((measure) => {
      const patch = commitTextEdit(annot, text, measure);
      const store = useAnnotStore.getState();
      // Undone meanwhile, the patch takes no text.
      if (!patch || !store.annots[tabId]?.includes(annot)) return;
      store.checkpoint(tabId);
      store.updateAnnot(tabId, annot.id, patch);
    });
  };

  const commitLabelText = (text: string) => {
    const annot = labelAnnot;
    setLabelEditing(null);
    if (!annot) return;
    const patch = commitLabel(annot, text);
    if (!patch) return;
    const store = useAnnotStore.getState();
    store.checkpoint(tabId);
    store.updateAnnot(tabId, annot.id, patch);
  };

  // A double-click on a markup opens its editor, or asks for the page's scale.
  const onDoubleClick = (event: React.MouseEvent) => {
    const owner = (event.target as Element).closest(`[${ANNOT_ID_ATTR}]`);
    const annot = annots.find((a) => a.id === owner?.getAttribute(ANNOT_ID_ATTR));
    if (!annot) return;
    const store = useAnnotStore.getState();
    if (!markupLive(store.tool, pickedMarkup(store, tabId) === annot.id, placing)) return;
    event.stopPropagation();
    const editor = editorOf(annot, pageScale(all, pageNumber) !== null);
    if (editor?.kind === 'text') setEditing({ id: annot.id, showBox: true });
    else if (editor?.kind === 'label') setLabelEditing(annot.id);
    else if (editor?.kind === 'calibrate')
      useAppStore.getState().openCalibrate({ tabId, page: pageNumber, ...editor.line });
  };

  const menuAnnot = menu ? annots.find((annot) => annot.id === menu.id) : undefined;

  return (
    <div
      className="page-markup-overlay absolute inset-0 z-[3]"
      style={{
        pointerEvents: active ? 'auto' : 'none',
        cursor: placing ? 'crosshair' : drawing.cursor,
      }}
      {...layerHandlers}
      onPointerDownCapture={keyboardToDocument}
    >
      <svg
        ref={svgRef}
        className="page-markups absolute inset-0 h-full w-full overflow-visible"
        viewBox={`0 0 ${pageW} ${pageH}`}
        preserveAspectRatio="none"
        style={{ pointerEvents: 'none' }}
        data-markup-count={annots.length}
        onPointerDown={drag.press}
        onContextMenu={onContextMenu}
        onDoubleClick={onDoubleClick}
      >
        {showGrid ? <GridLayer id={`grid-${tabId}-${pageNumber}`} w={pageW} h={pageH} /> : null}
        {editText.blocks ? (
          <BlockOutlines blocks={editText.blocks} hovered={editText.hovered} scale={scale} />
        ) : null}
        <MarkupGroups
          annots={annots}
          context={context}
          tool={tool}
          selectedId={selectedId}
          hitWidth={hitWidth}
          placing={placing}
          movingId={drag.moving?.id}
        />
        {markupReach(tool) === 'pick' && selected && !drag.moving ? (
          <SelectionHandles annot={selected} scale={scale} />
        ) : null}
        <DraftLayer
          drafts={drawing.drafts}
          context={context}
          scale={scale}
          cornerMode={drawing.cornerMode}
          measureSnap={drawing.measureSnap}
        />
        {shownCrop && shownCrop.w >= 1 && shownCrop.h >= 1 ? (
          <CropShade rect={shownCrop} w={pageW} h={pageH} scale={scale} />
        ) : null}
      </svg>
      {drag.guides.length > 0 || drawing.guides.length > 0 ? (
        <GuidesOverlay
          guides={drag.guides.length > 0 ? drag.guides : drawing.guides}
          scale={scale}
        />
      ) : null}
      {drag.moving ? (
        <MovingLayer
          layerRef={drag.movingLayer}
          annot={drag.moving}
          context={context}
          pageW={pageW}
          pageH={pageH}
          scale={scale}
          handles={markupReach(tool) === 'pick'}
        />
      ) : null}
      {crop.pending ? (
        <CropBar
          rect={crop.pending}
          pageW={pageW}
          pageH={pageH}
          scale={scale}
          onCancel={crop.cancel}
          onCrop={(allPages) => {
            const rect = crop.pending!;
            crop.cancel();
            void applyCrop(tabId, pageNumber, rect, allPages);
          }}
        />
      ) : null}
      {drawing.cornerMode ? (
        <CornerDoneButton drafts={drawing.drafts} scale={scale} onDone={drawing.done} />
      ) : null}
      {editingAnnot &&
      (editingAnnot.type === 'text' ||
        editingAnnot.type === 'leader' ||
        editingAnnot.type === 'note') ? (
        <TextBoxEditor
          key={editingAnnot.id}
          annot={editingAnnot}
          scale={scale}
          showBox={editing?.showBox}
          onCommit={commitText}
        />
      ) : null}
      {editText.openBlock ? (
        <EditTextEditor
          key={editText.openBlock.block.id}
          {...editText.openBlock.block}
          color={editText.openBlock.color}
          bg={editText.openBlock.bg}
          scale={scale}
          registerCommit={editText.registerCommit}
          onCommit={editText.commitBlock}
          onCancel={editText.cancelBlock}
        />
      ) : null}
      {editingAnnot?.type === 'textedit' ? (
        <EditTextEditor
          key={editingAnnot.id}
          x={editingAnnot.x + editingAnnot.indent}
          y={editingAnnot.y}
          w={editingAnnot.w - 2 * editingAnnot.indent}
          h={editingAnnot.h}
          fontSize={editingAnnot.fontSize}
          lineHeight={editingAnnot.lineHeight || 1.25 * editingAnnot.fontSize}
          fontFamily={editingAnnot.fontFamily ?? 'helvetica'}
          bold={editingAnnot.bold ?? false}
          italic={editingAnnot.italic ?? false}
          color={editingAnnot.color}
          bg={editingAnnot.bg}
          text={editingAnnot.text}
          scale={scale}
          registerCommit={editText.registerCommit}
          onCommit={commitTextEditText}
          onCancel={() => setEditing(null)}
        />
      ) : null}
      {labelAnnot && label ? (
        <LabelEditor
          key={labelAnnot.id}
          value={'label' in labelAnnot ? (labelAnnot.label ?? '') : ''}
          x={label[0] * scale}
          y={label[1] * scale}
          color={labelAnnot.color}
          onCommit={commitLabelText}
        />
      ) : null}
      {menu && menuAnnot ? (
        <MarkupContextMenu
          tabId={tabId}
          at={menu}
          annot={menuAnnot}
          onClose={() => setMenu(null)}
        />
      ) : null}
    </div>
  );
});

function spanned({ x1, y1, x2, y2 }: CropDrag): Box {
  return { x: Math.min(x1, x2), y: Math.min(y1, y2), w: Math.abs(x2 - x1), h: Math.abs(y2 - y1) };
}
