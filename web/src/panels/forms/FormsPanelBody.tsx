// The side panel in forms mode: signers, field tools and quick fields to click
// or drag onto a page, the grid, snap, tab-number and highlight switches, the
// detection of printed boxes and the blocks acting on the selected fields.

import { Grid3x3, Highlighter, ListOrdered, Magnet, WandSparkles } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { detectFormFields } from '../../canvas/forms/detectFormFields';
import { endFieldDrag, startFieldDrag, type FieldDragData } from '../../canvas/forms/fieldDrag';
import type { Annot, FormFieldAnnot } from '../../markup';
import { defaultSigners, selectionOf, useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useDocStore } from '../../stores/docStore';
import { FieldAlignPanel, FieldPropertiesPanel } from './FieldPanels';
import { TabOrderPanel } from './TabOrderPanel';
import { FIELD_PRESETS, FORM_FIELD_TOOLS } from './formCatalogue';
import { counted } from '../../document/names';

const NO_ANNOTS: Annot[] = [];
const NO_IDS: string[] = [];
const SWITCH_ON = 'border-accent/60 bg-accent/10 text-accent';

function Heading({ children }: { children: ReactNode }) {
  return (
    <div className="mb-1.5 text-[10px] font-semibold uppercase tracking-wider text-ink-faint">
      {children}
    </div>
  );
}

function dragProps(data: FieldDragData) {
  return {
    draggable: true,
    onDragStart: (event: React.DragEvent) => startFieldDrag(event.dataTransfer, data),
    onDragEnd: endFieldDrag,
  };
}

/** Drops fields into the current page's empty printed boxes and says how many. */
export async function detectFieldsOnPage(): Promise<void> {
  const app = useAppStore.getState();
  const tabId = app.activeTabId;
  if (!tabId) return;
  const page = useDocStore.getState().docs[tabId]?.currentPage ?? 1;
  try {
    const count = await detectFormFields(tabId, page);
    useAnnotStore.getState().setTool('select');
    app.showToast(
      count > 0
        ? `${count} ${count === 1 ? 'field' : 'fields'} dropped into printed boxes — name them and adjust kinds`
        : 'No empty printed boxes found on this page',
    );
  } catch (error) {
    app.showToast(`Detect failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}

function SignerChip(props: {
  tabId: string;
  index: number;
  selectedCount: number;
  removable: boolean;
  fallback: string;
}) {
  const { tabId, index, selectedCount, removable, fallback } = props;
  const signer = useAnnotStore(
    useShallow((state) => (state.signers[tabId] ?? defaultSigners())[index]!),
  );
  const active = useAnnotStore((state) => (state.activeSigner[tabId] ?? 0) === index);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(signer.name);

  const press = () => {
    const s = useAnnotStore.getState();
    s.setActiveSigner(tabId, index);
    const ids = new Set(selectionOf(s, tabId));
    const chosen = (s.annots[tabId] ?? []).filter((a) => a.type === 'formfield' && ids.has(a.id));
    if (chosen.length === 0) return;
    s.checkpoint(tabId);
    for (const field of chosen) {
      s.updateAnnot(tabId, field.id, {
        signer: signer.name,
        signerColor: signer.color,
        color: signer.color,
      });
    }
  };
  const finish = (name: string) => {
    useAnnotStore.getState().renameSigner(tabId, index, name);
    setEditing(false);
  };

  if (editing) {
    return (
      <input
        autoFocus
        spellCheck={false}
        className="w-24 rounded-full border border-accent bg-surface-2 px-2 py-0.5 text-[11px]"
        value={draft}
        onFocus={(event) => event.target.select()}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') finish(draft);
          if (event.key === 'Escape') {
            setDraft(signer.name);
            finish(signer.name);
          }
        }}
        onBlur={() => finish(draft)}
      />
    );
  }
  return (
    <button
      type="button"
      data-signer={signer.name}
      className={`group flex items-center gap-1 rounded-full border px-2 py-0.5 text-[11px] ${
        active ? 'border-accent bg-accent/10 font-semibold' : 'border-edge'
      }`}
      title={
        selectedCount > 0
          ? `Assign ${counted(selectedCount, 'selected field')} to ${signer.name} — double-click to rename`
          : `New fields belong to ${signer.name} — double-click to rename`
      }
      onClick={press}
      onDoubleClick={() => {
        setDraft(signer.name);
        setEditing(true);
      }}
    >
      <span className="size-2 rounded-full" style={{ background: signer.color }} />
      {signer.name}
      {removable ? (
        <span
          role="button"
          title={`Remove ${signer.name} — their fields move to ${fallback}`}
          className="hidden text-ink-faint hover:text-red-600 group-hover:inline"
          onClick={(event) => {
            event.stopPropagation();
            useAnnotStore.getState().removeSigner(tabId, index);
          }}
        >
          ×
        </span>
      ) : null}
    </button>
  );
}

function Signers({ tabId, selectedCount }: { tabId: string; selectedCount: number }) {
  const signers = useAnnotStore((state) => state.signers[tabId]) ?? defaultSigners();
  return (
    <div>
      <Heading>Signers</Heading>
      <div className="flex flex-wrap gap-1">
        {signers.map((signer, index) => (
          <SignerChip
            key={`${index}-${signer.name}`}
            tabId={tabId}
            index={index}
            selectedCount={selectedCount}
            removable={signers.length > 1}
            fallback={signers.find((_, i) => i !== index)?.name ?? ''}
          />
        ))}
        <button
          type="button"
          title="Add another signer"
          className="rounded-full border border-dashed border-edge-strong px-2 py-0.5 text-[11px] text-ink-muted"
          onClick={() => useAnnotStore.getState().addSigner(tabId)}
        >
          + Add
        </button>
      </div>
      <p className="mt-1 text-[10px] text-ink-faint">
        {selectedCount > 0
          ? 'Click a signer to reassign the selection.'
          : 'New fields belong to the highlighted signer. Double-click renames; × removes (fields reassign).'}
      </p>
    </div>
  );
}

function FieldTools() {
  const tool = useAnnotStore((state) => state.tool);
  return (
    <div className="flex flex-col gap-1">
      {FORM_FIELD_TOOLS.map(({ id, kind, name, desc, icon: Icon }) => {
        const active = tool === id;
        return (
          <button
            key={id}
            type="button"
            data-tool={id}
            aria-pressed={active}
            className={`flex items-center gap-2 rounded-md border px-2 py-1 text-left ${
              active ? 'border-accent/60 bg-accent/10' : 'border-edge hover:bg-surface-3'
            }`}
            onClick={() => {
              const store = useAnnotStore.getState();
              store.setFieldPreset(null);
              store.setTool(id);
            }}
            {...dragProps({ kind })}
          >
            <Icon size={16} className={active ? 'text-accent' : undefined} />
            <span className="flex min-w-0 flex-col">
              <span className={`text-[12px] font-semibold ${active ? 'text-accent' : ''}`}>
                {name}
              </span>
              <span className="truncate text-[10px] text-ink-muted">{desc}</span>
            </span>
          </button>
        );
      })}
    </div>
  );
}

function QuickFields() {
  return (
    <div>
      <Heading>Quick fields</Heading>
      <div className="flex flex-wrap gap-1">
        {FIELD_PRESETS.map(({ name, label, format }) => (
          <button
            key={name}
            type="button"
            data-quick-field={name}
            title={`Place a "${label}" text field`}
            className="rounded-full border border-edge px-2 py-0.5 text-[11px] hover:bg-surface-3"
            onClick={() => {
              const store = useAnnotStore.getState();
              store.setFieldPreset({ label, ...(format ? { format } : {}) });
              store.setTool('fieldtext');
            }}
            {...dragProps({ kind: 'text', label, ...(format ? { format } : {}) })}
          >
            {name}
          </button>
        ))}
      </div>
    </div>
  );
}

const SWITCHES = [
  {
    text: 'Grid',
    title: 'Show grid (G)',
    icon: Grid3x3,
    key: 'gridVisible',
    set: 'setGridVisible',
  },
  {
    text: 'Snap',
    title: 'Snap to 8pt grid while dragging',
    icon: Magnet,
    key: 'gridSnap',
    set: 'setGridSnap',
  },
  {
    text: 'Tabs',
    title: 'Tab order: number every field, drag the list to reorder',
    icon: ListOrdered,
    key: 'tabOrderMode',
    set: 'setTabOrderMode',
  },
] as const;

const switchLook = (on: boolean) =>
  `flex flex-1 items-center justify-center gap-1 rounded-md border px-1 py-1 text-[11px] ${
    on ? SWITCH_ON : 'border-edge text-ink-muted'
  }`;

function Switches() {
  const on = useAppStore(
    useShallow((state) => ({
      gridVisible: state.gridVisible,
      gridSnap: state.gridSnap,
      tabOrderMode: state.tabOrderMode,
      highlightFields: state.highlightFields,
    })),
  );
  const app = useAppStore.getState;
  return (
    <>
      <div className="flex gap-1">
        {SWITCHES.map(({ text, title, icon: Icon, key, set }) => (
          <button
            key={key}
            type="button"
            title={title}
            aria-pressed={on[key]}
            className={switchLook(on[key])}
            onClick={() => app()[set](!on[key])}
          >
            <Icon size={11} />
            {text}
          </button>
        ))}
      </div>
      <button
        type="button"
        title="Highlight fillable fields so people can see where to type (on by default; turn off for a clean print preview)"
        aria-pressed={on.highlightFields}
        className={switchLook(on.highlightFields)}
        onClick={() => app().setHighlightFields(!on.highlightFields)}
      >
        <Highlighter size={11} />
        {on.highlightFields ? 'Fields highlighted' : 'Highlight fields'}
      </button>
    </>
  );
}

export function FormsPanelBody() {
  const tabId = useAppStore((state) => state.activeTabId);
  const tabOrderMode = useAppStore((state) => state.tabOrderMode);
  // A field tool belongs to forms mode, which ends with this panel.
  useEffect(
    () => () => {
      const store = useAnnotStore.getState();
      if (store.tool.startsWith('field')) store.setTool('select');
    },
    [],
  );
  const annots = useAnnotStore((state) => (tabId ? state.annots[tabId] : undefined) ?? NO_ANNOTS);
  const formSel = useAnnotStore((state) => (tabId ? selectionOf(state, tabId) : NO_IDS));
  const selected = annots.filter(
    (annot): annot is FormFieldAnnot => annot.type === 'formfield' && formSel.includes(annot.id),
  );
  return (
    <>
      {tabId ? <Signers tabId={tabId} selectedCount={selected.length} /> : null}
      <FieldTools />
      <QuickFields />
      <div className="flex flex-col gap-1.5">
        <Switches />
      </div>
      <button
        type="button"
        title="Find the empty boxes printed on this page and drop fillable fields into them"
        className="flex w-full items-center justify-center gap-1.5 rounded-md border border-edge px-2 py-1.5 text-[12px] font-semibold hover:bg-surface-3"
        onClick={() => void detectFieldsOnPage()}
      >
        <WandSparkles size={14} className="text-accent" />
        Detect fields on this page
      </button>
      {tabId && selected.length >= 2 ? <FieldAlignPanel tabId={tabId} fields={selected} /> : null}
      {tabId && selected.length === 1 ? (
        <FieldPropertiesPanel tabId={tabId} field={selected[0]!} />
      ) : null}
      {tabId && tabOrderMode ? <TabOrderPanel tabId={tabId} /> : null}
      <p className="rounded-md border border-edge p-2 text-[10px] text-ink-muted">
        Click a type then click the page (or drag it on). Drag fields to move with smart guides;
        hold Alt to suspend snapping; arrows nudge 1pt (Shift = 10); Alt+drag duplicates; Ctrl+C/V
        copies.
      </p>
    </>
  );
}
