// The site-preset popover: pick a preset to style the next markup, add, edit
// and delete presets, and add a legend of the page's labelled markups.

import { ListPlus, Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { SitePreset, SitePresetKind, SitePresetShape } from '../../stores/libraries';
import { useStampStore } from '../../stores/stampStore';
import { Popover, PopoverHeading } from '../Popover';
import { addLegendToCurrentPage, pickPreset, SITE_PRESET_COLORS } from './presetActions';

const KIND_MARKS: Record<SitePresetKind, string> = { callout: '', arrow: ' →', line: ' ┄' };
const KINDS: { value: SitePresetKind; label: string }[] = [
  { value: 'callout', label: 'Callout' },
  { value: 'arrow', label: 'Arrow' },
  { value: 'line', label: 'Dashed line' },
];
const SHAPES: { value: SitePresetShape; label: string }[] = [
  { value: 'circle', label: 'Circle' },
  { value: 'box', label: 'Box' },
  { value: 'cloud', label: 'Cloud' },
];

const presetTitle = (preset: SitePreset) =>
  `${preset.label} (${preset.kind}${preset.shape ? `, ${preset.shape}` : ''})`;

export function SitePresetEditor({ preset, onDone }: { preset: SitePreset; onDone: () => void }) {
  const [label, setLabel] = useState(preset.label);
  const update = (patch: Partial<Omit<SitePreset, 'id'>>) =>
    useStampStore.getState().updateSitePreset(preset.id, patch);
  const done = () => {
    update({ label });
    onDone();
  };
  const select = 'rounded border border-edge bg-surface-2 px-1 text-[10px]';
  return (
    <div
      className="flex w-56 flex-col gap-1.5 rounded-md border border-edge bg-surface-1 p-2"
      data-preset-editor={preset.id}
    >
      <input
        autoFocus
        aria-label="Preset label"
        value={label}
        className="rounded border border-edge bg-surface-2 px-1.5 py-0.5 text-[10px] font-bold"
        onChange={(event) => setLabel(event.target.value.toUpperCase())}
        onKeyDown={(event) => {
          if (event.key === 'Enter') done();
        }}
      />
      <div className="flex gap-1">
        {SITE_PRESET_COLORS.map((color) => (
          <button
            key={color}
            type="button"
            title={color}
            aria-pressed={preset.color === color}
            className={`size-3.5 rounded-full ${preset.color === color ? 'ring-2 ring-accent/70' : ''}`}
            style={{ background: color }}
            onClick={() => update({ color })}
          />
        ))}
      </div>
      <div className="flex items-center gap-1">
        <select
          aria-label="Preset kind"
          className={select}
          value={preset.kind}
          onChange={(event) => update({ kind: event.target.value as SitePresetKind })}
        >
          {KINDS.map(({ value, label: text }) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
        {preset.kind === 'callout' ? (
          <select
            aria-label="Preset shape"
            className={select}
            value={preset.shape ?? 'circle'}
            onChange={(event) => update({ shape: event.target.value as SitePresetShape })}
          >
            {SHAPES.map(({ value, label: text }) => (
              <option key={value} value={value}>
                {text}
              </option>
            ))}
          </select>
        ) : null}
        <button
          type="button"
          title="Delete preset"
          className="ml-auto text-ink-muted hover:text-ink"
          onClick={() => {
            useStampStore.getState().deleteSitePreset(preset.id);
            onDone();
          }}
        >
          <Trash2 size={11} />
        </button>
        <button
          type="button"
          className="rounded bg-accent px-2 py-0.5 text-[10px] font-semibold text-accent-ink"
          onClick={done}
        >
          Done
        </button>
      </div>
    </div>
  );
}

export function SitePresetPanel({ onClose }: { onClose: () => void }) {
  const presets = useStampStore((state) => state.sitePresets);
  const [editing, setEditing] = useState<string | null>(null);

  const add = () => {
    const preset: SitePreset = {
      id: crypto.randomUUID(),
      label: 'NEW',
      color: '#e5484d',
      kind: 'callout',
      shape: 'circle',
    };
    useStampStore.getState().addSitePreset(preset);
    setEditing(preset.id);
  };

  return (
    <Popover label="Site presets" width={288} onClose={onClose}>
      <PopoverHeading>Site presets — click, then drag on the plan</PopoverHeading>
      <div className="flex flex-wrap gap-1.5">
        {presets.map((preset) =>
          editing === preset.id ? (
            <SitePresetEditor key={preset.id} preset={preset} onDone={() => setEditing(null)} />
          ) : (
            <div key={preset.id} className="group relative">
              <button
                type="button"
                title={presetTitle(preset)}
                data-preset={preset.id}
                className="rounded-full px-2.5 py-1 text-[10px] font-bold tracking-wider text-white"
                style={{ background: preset.color }}
                onClick={() => {
                  pickPreset(preset);
                  onClose();
                }}
              >
                {preset.label}
                {KIND_MARKS[preset.kind]}
              </button>
              <button
                type="button"
                title="Edit preset"
                className="absolute -right-1 -top-1 hidden size-4 place-items-center rounded-full bg-surface-3 text-ink-muted group-hover:grid"
                onClick={() => setEditing(preset.id)}
              >
                <Pencil size={9} />
              </button>
            </div>
          ),
        )}
        <button
          type="button"
          title="Add preset"
          className="flex items-center gap-1 rounded-full border border-dashed border-edge-strong px-2.5 py-1 text-[10px] text-ink-muted"
          onClick={add}
        >
          <Plus size={11} />
          Add
        </button>
      </div>
      <button
        type="button"
        className="mt-3 flex w-full items-center justify-center gap-1.5 rounded-md border border-edge py-1.5 text-[11px] hover:bg-surface-3"
        onClick={() => {
          if (addLegendToCurrentPage()) onClose();
        }}
      >
        <ListPlus size={13} />
        Add legend to this page
      </button>
    </Popover>
  );
}
