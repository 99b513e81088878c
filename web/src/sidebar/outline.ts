// The document's outline, flattened depth first for the Bookmarks panel.

import { getPdf } from '../document/registry';
import { versionCache } from '../document/versionCache';
import { destinationPage } from '../viewer/pageLinks';

export interface OutlineNode {
  title: string;
  depth: number;
  childCount: number;
  /** Index of the parent in the flat list; -1 at the top level. */
  parent: number;
  url?: string;
  /** From 1. */
  page?: number;
}

interface RawOutlineItem {
  title?: string;
  url?: string | null;
  dest?: unknown;
  items?: RawOutlineItem[];
}

export async function readOutline(tabId: string): Promise<OutlineNode[]> {
  const pdf = getPdf(tabId);
  if (!pdf) return [];
  try {
    const nodes: OutlineNode[] = [];
    const walk = async (items: readonly RawOutlineItem[], depth: number, parent: number) => {
      for (const item of items) {
        const children = item.items ?? [];
        const node: OutlineNode = {
          title: item.title || '(untitled)',
          depth,
          childCount: children.length,
          parent,
        };
        if (typeof item.url === 'string' && item.url !== '') node.url = item.url;
        else if (item.dest !== undefined && item.dest !== null) {
          const page = await destinationPage(tabId, item.dest);
          if (page !== null) node.page = page;
        }
        nodes.push(node);
        await walk(children, depth + 1, nodes.length - 1);
      }
    };
    await walk((await pdf.getOutline()) ?? [], 0, -1);
    return nodes;
  } catch {
    return [];
  }
}

export const outlineFor = versionCache(readOutline);

/** The nodes to list: those with no collapsed ancestor, as indices into `nodes`. */
export function listedNodes(
  nodes: readonly OutlineNode[],
  collapsed: ReadonlySet<number>,
): number[] {
  const listed: number[] = [];
  nodes.forEach((node, i) => {
    for (let up = node.parent; up >= 0; up = nodes[up]!.parent) if (collapsed.has(up)) return;
    listed.push(i);
  });
  return listed;
}
