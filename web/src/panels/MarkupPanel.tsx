// The right-hand side panel: the current tool, the tool grid with its hidden
// tools and collapsed sections, and the style defaults new markups take. It
// never draws on a page; the overlays read the store it sets.

import {
  Eye,
  EyeOff,
  Grid3x3,
  Magnet,
  MapPin,
  Palette,
  PenLine,
  PenTool,
  RectangleEllipsis,
  Sigma,
  SlidersHorizontal,
  Stamp,
  X,
  type LucideIcon,
} from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { KEEP_TEXT_EDITING_ATTR } from '../canvas/editors/TextBoxEditor';
import { CANVAS_TOOLS } from '../canvas/tools/table';
import { FONT_CSS, fontKeyOf } from '../fonts/fontTable';
import {
  ledgerHeight,
  MARKUP_COLORS,
  measurementLedger,
  newAnnotId,
  type Annot,
  type ToolId,
} from '../markup';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { useStampStore } from '../stores/stampStore';
import {
  CALLOUT_SHAPES,
  catalogueRow,
  MARKUP_TOOL_SECTIONS,
  MEASURE_SECTION,
  STANDALONE_TOOLS,
  STROKE_WIDTHS,
  TOOL_SETS,
  type ToolRow,
} from './catalogue';
import { CustomColorPicker } from './CustomColorPicker';
import {
  applyShapeStyle,
  applyTextStyle,
  applyToolSet,
  chooseTool,
  pickMarkupColor,
  shapeStylingActive,
  textStylingActive,
  toggleToolHidden,
} from './styleActions';
import { FormsPanelBody } from './forms/FormsPanelBody';
import { FontChoices } from './FontChoices';
import { PopoverHost, usePanelPopovers, type PopoverFlags, type PopoverKind } from './PopoverHost';
import { SitePresetPanel } from './presets/SitePresetPanel';
import { SignaturePad } from './signatures/SignaturePad';
import { SignaturePicker } from './signatures/SignaturePicker';
import { StampPicker } from './stamps/StampPicker';
import { ToolSectionHeader } from './ToolSectionHeader';
import { POPOVER_TOGGLE_ATTR } from './usePressOutside';

const FONT_SIZES = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 40, 48];
const ACTIVE = 'bg-accent/15 text-accent ring-1 ring-accent/60';
const IDLE = 'text-ink-muted hover:bg-surface-3 hover:text-ink';
const SWITCH_ON = 'border-accent bg-accent/10 text-accent';

const NO_ANNOTS: Annot[] = [];

function Heading({ children }: { children: ReactNode }) {
  return (
    <div className="mb-1.5 text-[10px] font-semibold uppercase tracking-wider text-ink-faint">
      {children}
    </div>
  );
}

function SwitchButton(props: {
  title: string;
  on: boolean;
  onToggle: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={props.title}
      aria-pressed={props.on}
      className={`flex items-center gap-1 rounded-md border px-2 py-1 text-[11px] ${
        props.on ? SWITCH_ON : 'border-edge text-ink-muted'
      }`}
      onClick={props.onToggle}
    >
      {props.children}
    </button>
  );
}

function ToolCell({
  row,
  customizing,
  hidden,
}: {
  row: ToolRow;
  customizing: boolean;
  hidden: boolean;
}) {
  const active = useAnnotStore((state) => state.tool === row.id);
  const Icon = row.icon;
  const look = customizing
    ? hidden
      ? 'text-ink-faint/50'
      : 'text-ink ring-1 ring-edge'
    : active
      ? ACTIVE
      : IDLE;
  return (
    <button
      type="button"
      data-tool={row.id}
      aria-pressed={!customizing && active}
      title={customizing ? `${hidden ? 'Show' : 'Hide'}: ${row.title}` : row.title}
      className={`relative flex min-h-12 flex-col items-center justify-center gap-1 rounded-md px-1 ${look}`}
      onClick={() => (customizing ? toggleToolHidden(row.id) : chooseTool(row.id))}
    >
      <Icon size={16} />
      <span className="w-full truncate text-center text-[10px]">{row.label}</span>
      {customizing ? (
        <span className="absolute right-0.5 top-0.5 grid size-3.5 place-items-center rounded-full bg-surface-2">
          {hidden ? (
            <EyeOff size={8} className="text-ink-faint" />
          ) : (
            <Eye size={8} className="text-accent" />
          )}
        </span>
      ) : null}
    </button>
  );
}

const POPOVER_BUTTONS: { kind: PopoverKind; label: string; title: string; icon: LucideIcon }[] = [
  { kind: 'stamp', label: 'Stamp', title: 'Stamps', icon: Stamp },
  { kind: 'sign', label: 'Sign', title: 'Sign', icon: PenTool },
  {
    kind: 'site',
    label: 'Site',
    title: 'Site markup presets (CRANE, STAGING, …) + legend',
    icon: MapPin,
  },
];

function PopoverButtons(props: {
  open: PopoverFlags;
  onToggle: (kind: PopoverKind, button: HTMLElement) => void;
}) {
  const placing = useStampStore((state) => state.placing?.kind ?? null);
  const presetDraft = useAnnotStore((state) => state.presetDraft !== null);
  const waiting: PopoverFlags = {
    stamp: placing === 'badge' || placing === 'image',
    sign: placing === 'signature',
    site: presetDraft,
  };
  return POPOVER_BUTTONS.map(({ kind, label, title, icon: Icon }) => {
    const active = props.open[kind] || waiting[kind];
    return (
      <button
        key={kind}
        type="button"
        title={title}
        aria-pressed={active}
        data-popover={kind}
        {...{ [POPOVER_TOGGLE_ATTR]: '' }}
        className={`flex min-h-12 flex-col items-center justify-center gap-1 rounded-md px-1 ${
          active ? ACTIVE : IDLE
        }`}
        onClick={(event) => props.onToggle(kind, event.currentTarget)}
      >
        <Icon size={16} />
        <span className="w-full truncate text-center text-[10px]">{label}</span>
      </button>
    );
  });
}

function StandaloneTools() {
  const tool = useAnnotStore((state) => state.tool);
  return (
    <div className="flex flex-col">
      {STANDALONE_TOOLS.map(({ id, label, title, icon: Icon }) => (
        <button
          key={id}
          type="button"
          data-tool={id}
          aria-pressed={tool === id}
          title={title}
          className={`flex items-center gap-2 rounded-md px-2 py-1 text-[12px] ${
            tool === id ? ACTIVE : IDLE
          }`}
          onClick={() => chooseTool(id)}
        >
          <Icon size={15} />
          {label}
        </button>
      ))}
    </div>
  );
}

function ToolSections({ customizing, popovers }: { customizing: boolean; popovers: ReactNode }) {
  const hiddenTools = useAppStore((state) => state.hiddenTools);
  const collapsed = useAppStore((state) => state.collapsedSections);
  const toggleSection = useAppStore((state) => state.toggleSection);
  const showScale = useAnnotStore((state) => state.showScale);
  return (
    <>
      {MARKUP_TOOL_SECTIONS.map(({ title, tools }) => {
        const hiddenCount = tools.filter((t) => hiddenTools.includes(t.id)).length;
        const shown = customizing ? tools : tools.filter((t) => !hiddenTools.includes(t.id));
        const measure = title === MEASURE_SECTION;
        if (shown.length === 0 && !measure) return null;
        const isCollapsed = !customizing && collapsed.includes(title);
        return (
          <section key={title} data-section={title} className="flex flex-col gap-1.5">
            <ToolSectionHeader
              title={title}
              collapsed={isCollapsed}
              onToggle={() => toggleSection(title)}
              hiddenCount={customizing ? 0 : hiddenCount}
            />
            {isCollapsed ? null : (
              <>
                <div className="grid grid-cols-3 gap-1">
                  {shown.map((row) => (
                    <ToolCell
                      key={row.id}
                      row={row}
                      customizing={customizing}
                      hidden={hiddenTools.includes(row.id)}
                    />
                  ))}
                  {measure && !customizing ? popovers : null}
                </div>
                {measure && !customizing ? (
                  <button
                    type="button"
                    className="flex items-center gap-1 self-start text-[10px] text-ink-faint hover:text-ink-muted"
                    title={
                      showScale
                        ? 'Hide the page-scale reference line (measurements keep working; it never prints either way)'
                        : 'Show the page-scale reference line'
                    }
                    onClick={() => useAnnotStore.getState().setShowScale(!showScale)}
                  >
                    {showScale ? <Eye size={11} /> : <EyeOff size={11} />}
                    Page scale line
                  </button>
                ) : null}
              </>
            )}
          </section>
        );
      })}
    </>
  );
}

function addLedger(): void {
  const tabId = useAppStore.getState().activeTabId;
  if (!tabId) return;
  const page = useDocStore.getState().docs[tabId]?.currentPage ?? 1;
  const store = useAnnotStore.getState();
  const ledger = measurementLedger(store.annots[tabId] ?? NO_ANNOTS, page);
  store.addAnnot(tabId, {
    id: newAnnotId(),
    page,
    color: '#111827',
    opacity: 1,
    type: 'mledger',
    x: 24,
    y: 24,
    w: 200,
    h: ledgerHeight(ledger.rows.length, ledger.groups.length),
  });
  store.setTool('select');
}

function ToolExtras({ customizing, tool }: { customizing: boolean; tool: ToolId }) {
  const calloutShape = useAnnotStore((state) => state.calloutShape);
  if (customizing) {
    return (
      <div className="rounded-md border border-edge p-2">
        <Heading>Presets</Heading>
        <div className="flex flex-wrap gap-1">
          {TOOL_SETS.map((set) => (
            <button
              key={set.name}
              type="button"
              className="rounded-full border border-edge px-2 py-0.5 text-[11px] hover:bg-surface-3"
              onClick={() => applyToolSet(set.hidden)}
            >
              {set.name}
            </button>
          ))}
        </div>
        <p className="mt-1.5 text-[10px] text-ink-faint">
          Click the eye on a tool to show or hide it.
        </p>
      </div>
    );
  }
  const options = catalogueRow(tool)?.options;
  if (options === 'measurementLedger') {
    return (
      <button
        type="button"
        className="flex w-full items-center justify-center gap-1.5 rounded-md border border-edge px-2 py-1.5 text-[11px] hover:bg-surface-3"
        title="Add a measurement ledger to this page (names, colors, totals — updates live)"
        onClick={addLedger}
      >
        <Sigma size={13} />
        Add measurement ledger
      </button>
    );
  }
  if (options === 'calloutShape') {
    return (
      <div>
        <Heading>Callout shape</Heading>
        <div className="flex gap-1">
          {CALLOUT_SHAPES.map(({ id, title, icon: Icon }) => (
            <button
              key={id}
              type="button"
              title={title}
              aria-pressed={calloutShape === id}
              className={`grid size-7 place-items-center rounded-md ${calloutShape === id ? ACTIVE : IDLE}`}
              onClick={() => useAnnotStore.getState().setCalloutShape(id)}
            >
              <Icon size={13} />
            </button>
          ))}
        </div>
      </div>
    );
  }
  return null;
}

function StyleGroups({ tool, selected }: { tool: ToolId; selected: Annot | null }) {
  // The style fields alone: the whole store changes with every markup drawn or moved.
  const defaults = useAnnotStore(
    useShallow((state) => ({
      color: state.color,
      textColor: state.textColor,
      highlightColor: state.highlightColor,
      strokeWidth: state.strokeWidth,
      shapeStyle: state.shapeStyle,
      opacity: state.opacity,
      fontFamily: state.fontFamily,
      fontSize: state.fontSize,
      bold: state.bold,
      italic: state.italic,
    })),
  );
  const store = useAnnotStore.getState;
  const gridVisible = useAppStore((state) => state.gridVisible);
  const gridSnap = useAppStore((state) => state.gridSnap);
  const [pickerOpen, setPickerOpen] = useState(false);
  const textStyling = textStylingActive(tool, selected);
  const shapeStyling = shapeStylingActive(tool, selected);
  const current = textStyling
    ? defaults.textColor
    : CANVAS_TOOLS[tool].textMarkup?.highlight
      ? defaults.highlightColor
      : defaults.color;
  const custom = pickerOpen || !(MARKUP_COLORS as readonly string[]).includes(current);
  const fontKey = fontKeyOf(defaults.fontFamily) ?? 'helvetica';

  return (
    <>
      <div>
        <Heading>{textStyling ? 'Text color' : 'Color'}</Heading>
        <div className="flex flex-wrap gap-1.5">
          {MARKUP_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              title={color}
              aria-pressed={color === current}
              className={`size-[18px] rounded-full border ${
                color === current ? 'border-accent ring-2 ring-accent' : 'border-edge'
              }`}
              style={{ background: color }}
              onClick={() => pickMarkupColor(color)}
            />
          ))}
          <button
            type="button"
            title="Custom color (RGB / spectrum)"
            aria-pressed={pickerOpen}
            className={`grid size-[18px] place-items-center rounded-full border ${
              custom ? 'border-accent ring-2 ring-accent' : 'border-edge'
            }`}
            style={{ background: 'conic-gradient(#f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)' }}
            onClick={() => setPickerOpen(!pickerOpen)}
          >
            <Palette size={10} color="white" />
          </button>
        </div>
        {pickerOpen ? <CustomColorPicker value={current} onPick={pickMarkupColor} /> : null}
      </div>

      <div>
        <Heading>Stroke</Heading>
        <div className="flex gap-1">
          {STROKE_WIDTHS.map((width) => (
            <button
              key={width}
              type="button"
              title={`${width}pt`}
              aria-pressed={defaults.strokeWidth === width}
              className={`grid size-7 place-items-center rounded-md ${
                defaults.strokeWidth === width ? ACTIVE : IDLE
              }`}
              onClick={() => store().setStrokeWidth(width)}
            >
              <span
                className="rounded-full bg-current"
                style={{ width: Math.max(3, width + 2), height: Math.max(3, width + 2) }}
              />
            </button>
          ))}
        </div>
      </div>

      {shapeStyling ? (
        <div>
          <Heading>Fill</Heading>
          <div className="flex gap-1">
            {(
              [
                ['outline', 'Outline only', 'border-[1.5px] border-current'],
                ['fill', 'Solid fill', 'bg-current'],
                ['both', 'Fill + outline', 'border-[1.5px] border-current'],
              ] as const
            ).map(([style, title, look]) => (
              <button
                key={style}
                type="button"
                title={title}
                aria-pressed={defaults.shapeStyle === style}
                className={`grid h-7 w-9 place-items-center rounded-md ${
                  defaults.shapeStyle === style ? ACTIVE : IDLE
                }`}
                onClick={() => applyShapeStyle(style)}
              >
                <span
                  className={`h-3.5 w-4 rounded-[2px] ${look}`}
                  style={
                    style === 'both'
                      ? { background: 'color-mix(in srgb, currentColor 30%, transparent)' }
                      : undefined
                  }
                />
              </button>
            ))}
          </div>
        </div>
      ) : null}

      <div>
        <Heading>Opacity</Heading>
        <div className="flex items-center gap-2">
          <input
            type="range"
            aria-label="Opacity"
            min={20}
            max={100}
            step={10}
            value={Math.round(defaults.opacity * 100)}
            className="flex-1 accent-accent"
            onChange={(event) => store().setOpacity(Number(event.target.value) / 100)}
          />
          <span className="w-9 text-right text-[11px] tabular-nums">
            {Math.round(defaults.opacity * 100)}%
          </span>
        </div>
      </div>

      <div className="flex gap-1.5">
        <SwitchButton
          title="Show 8pt grid (G)"
          on={gridVisible}
          onToggle={() => useAppStore.getState().setGridVisible(!gridVisible)}
        >
          <Grid3x3 size={12} />
          Grid
        </SwitchButton>
        <SwitchButton
          title="Snap drawing to the grid (hold Alt to suspend)"
          on={gridSnap}
          onToggle={() => useAppStore.getState().setGridSnap(!gridSnap)}
        >
          <Magnet size={12} />
          Snap
        </SwitchButton>
      </div>

      {textStyling ? (
        <div>
          <Heading>Text style</Heading>
          <div className="flex gap-1">
            <select
              title="Font"
              className="min-w-0 flex-1 rounded-md border border-edge bg-surface-2 px-1 text-[11px]"
              style={{ fontFamily: FONT_CSS[fontKey] }}
              value={fontKey}
              onChange={(event) => {
                store().setFontFamily(event.target.value);
                applyTextStyle({ fontFamily: event.target.value });
              }}
            >
              <FontChoices />
            </select>
            <select
              title="Font size"
              className="w-14 rounded-md border border-edge bg-surface-2 px-1 text-[11px]"
              value={defaults.fontSize}
              onChange={(event) => {
                const fontSize = Math.trunc(Number(event.target.value));
                store().setFontSize(fontSize);
                applyTextStyle({ fontSize });
              }}
            >
              {FONT_SIZES.map((size) => (
                <option key={size} value={size}>
                  {size}
                </option>
              ))}
            </select>
            <button
              type="button"
              title="Bold"
              aria-pressed={defaults.bold}
              className={`grid size-7 place-items-center rounded-md font-bold ${defaults.bold ? ACTIVE : IDLE}`}
              onClick={() => {
                store().setBold(!defaults.bold);
                applyTextStyle({ bold: !defaults.bold });
              }}
            >
              B
            </button>
            <button
              type="button"
              title="Italic"
              aria-pressed={defaults.italic}
              className={`grid size-7 place-items-center rounded-md italic ${defaults.italic ? ACTIVE : IDLE}`}
              onClick={() => {
                store().setItalic(!defaults.italic);
                applyTextStyle({ italic: !defaults.italic });
              }}
            >
              I
            </button>
          </div>
        </div>
      ) : null}
    </>
  );
}

const MODES = [
  { mode: 'markup', label: 'Markup', Icon: PenLine },
  { mode: 'forms', label: 'Forms', Icon: RectangleEllipsis },
] as const;

/** The header's switch between drawing markups and building forms. */
function ModeSwitch({ forms }: { forms: boolean }) {
  return (
    <div className="flex rounded-md bg-surface-3 p-0.5" role="group" aria-label="Panel mode">
      {MODES.map(({ mode, label, Icon }) => {
        const current = (mode === 'forms') === forms;
        return (
          <button
            key={mode}
            type="button"
            aria-pressed={current}
            className={`flex items-center gap-1 rounded px-2 py-0.5 text-[11px] font-semibold ${
              current ? 'bg-surface-2 text-ink shadow-sm' : 'text-ink-muted hover:text-ink'
            }`}
            onClick={() => useAppStore.getState().setPanelMode(mode)}
          >
            <Icon size={12} />
            {label}
          </button>
        );
      })}
    </div>
  );
}

export function MarkupPanel() {
  const [customizing, setCustomizing] = useState(false);
  const [padOpen, setPadOpen] = useState(false);
  const panelRef = useRef<HTMLElement>(null);
  const popovers = usePanelPopovers(panelRef);
  const tool = useAnnotStore((state) => state.tool);
  const hiddenCount = useAppStore((state) => state.hiddenTools.length);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const forms = useAppStore((state) => state.panelMode === 'forms');
  const selected = useAnnotStore((state) => {
    if (!activeTabId) return null;
    const id = pickedMarkup(state, activeTabId);
    return (id && state.annots[activeTabId]?.find((a) => a.id === id)) || null;
  });

  return (
    <aside
      ref={panelRef}
      className="markup-panel relative flex w-[232px] shrink-0 flex-col border-l border-edge bg-surface-1"
      {...{ [KEEP_TEXT_EDITING_ATTR]: '' }}
      aria-label={forms ? 'Form builder' : 'Markup tools'}
    >
      <header className="flex h-9 shrink-0 items-center justify-between border-b border-edge px-3">
        <ModeSwitch forms={forms} />
        <button
          type="button"
          title="Close panel"
          className="grid size-6 place-items-center rounded text-ink-muted hover:bg-surface-3 hover:text-ink"
          onClick={() => useAppStore.getState().setMarkupOpen(false)}
        >
          <X size={14} />
        </button>
      </header>
      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto p-3">
        <StandaloneTools />
        {forms ? (
          <FormsPanelBody />
        ) : (
          <>
            <ToolSections
              customizing={customizing}
              popovers={<PopoverButtons open={popovers.open} onToggle={popovers.toggle} />}
            />
            <ToolExtras customizing={customizing} tool={tool} />
            <StyleGroups tool={tool} selected={selected} />
          </>
        )}
      </div>
      {forms ? null : (
        <footer className="flex h-8 shrink-0 items-center justify-between border-t border-edge px-3">
          <button
            type="button"
            className={`flex items-center gap-1 text-[11px] ${
              customizing ? 'font-semibold text-accent' : 'text-ink-faint hover:text-ink-muted'
            }`}
            onClick={() => setCustomizing(!customizing)}
          >
            <SlidersHorizontal size={12} />
            {customizing ? 'Done customizing' : 'Customize tools…'}
          </button>
          {!customizing && hiddenCount > 0 ? (
            <span className="text-[10px] text-ink-faint">{hiddenCount} hidden</span>
          ) : null}
        </footer>
      )}
      <PopoverHost
        panelRef={panelRef}
        open={popovers.open}
        anchor={popovers.anchor}
        setAnchor={popovers.setAnchor}
      >
        {popovers.open.stamp ? <StampPicker onClose={() => popovers.close('stamp')} /> : null}
        {popovers.open.sign ? (
          <SignaturePicker
            onClose={() => popovers.close('sign')}
            onNewSignature={() => {
              popovers.close('sign');
              setPadOpen(true);
            }}
          />
        ) : null}
        {popovers.open.site ? <SitePresetPanel onClose={() => popovers.close('site')} /> : null}
      </PopoverHost>
      {padOpen && !forms ? <SignaturePad onClose={() => setPadOpen(false)} /> : null}
    </aside>
  );
}
