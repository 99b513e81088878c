import { useEffect, useRef } from 'react';
import { useDocStore, type SearchState } from '../stores/docStore';
import { forgetWithDoc } from '../document/registry';
import type { PageLayerProps } from '../viewer/pageLayers';
import { normalizeQuery, occurrences } from './search';

type SearchHighlightsProps = Pick<
  PageLayerProps,
  'tabId' | 'pageNumber' | 'textLayer' | 'rendered'
>;

interface Placed {
  node: Text;
  start: number;
}

/** The layer's text as the page's text reads: its line breaks are the layer's `br` elements. */
function textNodes(root: HTMLElement): { nodes: Placed[]; text: string } {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  const nodes: Placed[] = [];
  let text = '';
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node instanceof Text) {
      nodes.push({ node, start: text.length });
      text += node.data;
    } else if (node.nodeName === 'BR') {
      text += '\n';
    }
  }
  return { nodes, text };
}

/** The last node that starts at or before `offset`. */
function nodeAt(nodes: readonly Placed[], offset: number): number {
  let low = 0;
  let high = nodes.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (nodes[mid]!.start <= offset) low = mid;
    else high = mid - 1;
  }
  return low;
}

interface Centred {
  matchesPerPage: readonly number[];
  currentMatch: number;
  scale: number;
}

/**
 * The match brought to the middle last, per tab: a new search, a step or a
 * zoom centres it again; a page mounted again while scrolling does not pull
 * the view back to it.
 */
const lastCentred = new Map<string, Centred>();
forgetWithDoc((tabId) => lastCentred.delete(tabId));

function alreadyCentred(tabId: string, search: SearchState, scale: number): boolean {
  const last = lastCentred.get(tabId);
  const same =
    last !== undefined &&
    last.matchesPerPage === search.matchesPerPage &&
    last.currentMatch === search.currentMatch &&
    last.scale === scale;
  if (!same) lastCentred.set(tabId, { ...search, scale });
  return same;
}

function drawHighlights(
  layer: HTMLDivElement,
  textRoot: HTMLElement,
  search: SearchState,
  pageNumber: number,
): HTMLElement | null {
  layer.replaceChildren();
  const query = normalizeQuery(search.query);
  if (query === '') return null;
  const before = search.matchesPerPage.slice(0, pageNumber - 1).reduce((sum, n) => sum + n, 0);
  const currentOnPage = search.currentMatch - before;
  const { nodes, text } = textNodes(textRoot);
  if (text === '') return null;

  const origin = layer.getBoundingClientRect();
  const boxes = new Map<Text, DOMRect>();
  const boxOf = (node: Text) => {
    let box = boxes.get(node);
    if (!box) {
      const range = document.createRange();
      range.selectNodeContents(node);
      box = range.getBoundingClientRect();
      boxes.set(node, box);
    }
    return box;
  };

  let currentBlock: HTMLElement | null = null;
  occurrences(text, query).forEach(({ start, end }, occurrence) => {
    const isCurrent = occurrence === currentOnPage;
    for (let i = nodeAt(nodes, start); i < nodes.length && nodes[i]!.start < end; i++) {
      const { node, start: nodeStart } = nodes[i]!;
      const n = node.data.length;
      const a = Math.max(start, nodeStart) - nodeStart;
      const b = Math.min(end, nodeStart + n) - nodeStart;
      if (n === 0 || b <= a) continue;
      const box = boxOf(node);
      if (box.width < 1 || box.height < 1) continue;
      const block = document.createElement('div');
      block.className = isCurrent ? 'search-highlight current' : 'search-highlight';
      const left = box.left - origin.left;
      const top = box.top - origin.top;
      if (box.width >= box.height) {
        Object.assign(block.style, {
          left: `${left + (box.width * a) / n}px`,
          top: `${top}px`,
          width: `${(box.width * (b - a)) / n}px`,
          height: `${box.height}px`,
        });
      } else {
        Object.assign(block.style, {
          left: `${left}px`,
          top: `${top + (box.height * a) / n}px`,
          width: `${box.width}px`,
          height: `${(box.height * (b - a)) / n}px`,
        });
      }
      layer.append(block);
      if (isCurrent) currentBlock ??= block;
    }
  });
  return currentBlock;
}

/** The find bar's matches on one page, drawn as blocks under the text layer. */
export function SearchHighlights({
  tabId,
  pageNumber,
  textLayer,
  rendered,
}: SearchHighlightsProps) {
  const search = useDocStore((state) => state.docs[tabId]?.search);
  const layerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const layer = layerRef.current;
    const textRoot = textLayer.current;
    if (!layer || !textRoot || !search || !rendered) return;
    const current = drawHighlights(layer, textRoot, search, pageNumber);
    if (current && !alreadyCentred(tabId, search, rendered.scale)) {
      current.scrollIntoView({ block: 'center', inline: 'nearest' });
    }
  }, [tabId, search, pageNumber, textLayer, rendered]);

  return <div ref={layerRef} className="search-highlight-layer" aria-hidden="true" />;
}
