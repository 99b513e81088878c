import { ChevronDown, ChevronRight } from 'lucide-react';
import { useState } from 'react';
import { useDocStore } from '../stores/docStore';
import { openExternalUrl } from '../updates/externalLinks';
import { listedNodes, outlineFor, type OutlineNode } from './outline';
import { useVersionRead } from './useVersionRead';

const NO_NODES: OutlineNode[] = [];

export function BookmarksPanel({ tabId, version }: { tabId: string; version: number }) {
  const nodes = useVersionRead(outlineFor, tabId, version, NO_NODES);
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(new Set());

  const toggle = (index: number) =>
    setCollapsed((old) => {
      const next = new Set(old);
      if (!next.delete(index)) next.add(index);
      return next;
    });

  return (
    <div data-bookmarks className="absolute inset-0 overflow-y-auto py-1.5">
      {listedNodes(nodes, collapsed).map((index) => {
        const node = nodes[index]!;
        const open = !collapsed.has(index);
        const { page, url } = node;
        return (
          <div
            key={index}
            className="flex items-center gap-0.5 pr-2"
            style={{ paddingLeft: 6 + node.depth * 12 }}
          >
            {node.childCount > 0 ? (
              <button
                type="button"
                aria-label={open ? 'Collapse' : 'Expand'}
                aria-expanded={open}
                onClick={() => toggle(index)}
                className="grid size-[17px] shrink-0 place-items-center rounded text-ink-muted hover:bg-surface-3 hover:text-ink"
              >
                {open ? <ChevronDown size={13} /> : <ChevronRight size={13} />}
              </button>
            ) : (
              <span className="w-[17px] shrink-0" />
            )}
            <button
              type="button"
              disabled={page === undefined && url === undefined}
              title={url ?? (page !== undefined ? `Page ${page}` : undefined)}
              onClick={() => {
                if (url !== undefined) void openExternalUrl(url);
                else if (page !== undefined) useDocStore.getState().requestScroll(tabId, page);
              }}
              className="min-w-0 flex-1 truncate rounded px-1.5 py-1 text-left text-[11px] text-ink hover:bg-surface-3 disabled:cursor-default disabled:text-ink-faint disabled:hover:bg-transparent"
            >
              {node.title}
            </button>
          </div>
        );
      })}
    </div>
  );
}
