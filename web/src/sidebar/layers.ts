// The document's optional-content groups, switched for viewing only: the page
// views render with the tab's shared configuration, while thumbnails, printing
// and saving keep the document's default visibility.

import type { PDFDocumentProxy } from '../document/pdf';
import { forgetWithDoc, getPdf } from '../document/registry';
import { useDocStore } from '../stores/docStore';

export interface LayerItem {
  id: string;
  name: string;
  visible: boolean;
}

interface LayerGroup {
  name?: string | null;
  visible?: boolean;
}

type LayerConfig = Awaited<ReturnType<PDFDocumentProxy['getOptionalContentConfig']>>;

interface LayerState {
  version: number;
  config: Promise<LayerConfig | null>;
  visible: Map<string, boolean>;
}

const layerStates = new Map<string, LayerState>();
forgetWithDoc((tabId) => layerStates.delete(tabId));

function layerState(tabId: string, version: number): LayerState {
  let state = layerStates.get(tabId);
  if (state?.version !== version) {
    const pdf = getPdf(tabId);
    const config = pdf
      ? pdf.getOptionalContentConfig().then(
          (config) => config,
          () => null,
        )
      : Promise.resolve(null);
    state = { version, config, visible: new Map() };
    layerStates.set(tabId, state);
  }
  return state;
}

/** The configuration the tab's page views render with, or null for the document's defaults. */
export function getLayerConfig(tabId: string, version: number): Promise<LayerConfig | null> {
  return layerState(tabId, version).config;
}

export async function listLayers(tabId: string, version: number): Promise<LayerItem[]> {
  const state = layerState(tabId, version);
  try {
    const config = await state.config;
    if (!config) return [];
    const layers: LayerItem[] = [];
    // Nested orders are listed flat, without their labels.
    const walk = (order: unknown) => {
      if (!Array.isArray(order)) return;
      for (const entry of order) {
        if (typeof entry === 'string') {
          const group = config.getGroup(entry) as LayerGroup | null;
          if (!group) continue;
          if (!state.visible.has(entry)) state.visible.set(entry, group.visible !== false);
          layers.push({ id: entry, name: group.name || entry, visible: state.visible.get(entry)! });
        } else if (entry && typeof entry === 'object' && 'order' in entry) {
          walk((entry as { order: unknown }).order);
        }
      }
    };
    walk(config.getOrder());
    return layers;
  } catch {
    return [];
  }
}

export async function setLayerVisible(
  tabId: string,
  version: number,
  id: string,
  visible: boolean,
): Promise<void> {
  const state = layerState(tabId, version);
  const config = await state.config;
  if (!config) return;
  state.visible.set(id, visible);
  config.setVisibility(id, visible);
  const docs = useDocStore.getState();
  docs.patchDoc(tabId, { layersTick: (docs.docs[tabId]?.layersTick ?? 0) + 1 });
}
