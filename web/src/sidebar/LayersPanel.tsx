import { useState } from 'react';
import { listLayers, setLayerVisible, type LayerItem } from './layers';
import { useVersionRead } from './useVersionRead';

const NO_LAYERS: LayerItem[] = [];

export function LayersPanel({ tabId, version }: { tabId: string; version: number }) {
  const [reloads, setReloads] = useState(0);
  const layers = useVersionRead(listLayers, tabId, version, NO_LAYERS, reloads);

  return (
    <div data-layers className="absolute inset-0 overflow-y-auto p-2.5">
      <p className="mb-2 text-[11px] leading-snug text-ink-faint">
        View only — layers always print and save in full.
      </p>
      {layers.map((layer) => (
        <label
          key={layer.id}
          title={layer.name}
          className="flex cursor-pointer items-center gap-2 rounded px-1.5 py-1 text-[12px] text-ink hover:bg-surface-3"
        >
          <input
            type="checkbox"
            className="accent-accent"
            checked={layer.visible}
            onChange={(event) =>
              void setLayerVisible(tabId, version, layer.id, event.target.checked).then(() =>
                setReloads((n) => n + 1),
              )
            }
          />
          <span className="min-w-0 truncate">{layer.name}</span>
        </label>
      ))}
    </div>
  );
}
