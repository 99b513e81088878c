// The layering table of web/README.md, held to: every import from one folder
// of src/ into another must be one its row allows, and no folder may reach
// itself again through the folders it imports.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, posix, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const WEB = join(__dirname, '..', '..');
const SRC = join(WEB, 'src');

interface Row {
  folder: string;
  /** Folders (`stores/`) and files (`document/names.ts`) the row names; null for everything. */
  allowed: string[] | null;
}

function layeringTable(): Row[] {
  const rows: Row[] = [];
  for (const line of readFileSync(join(WEB, 'README.md'), 'utf8').split('\n')) {
    const cells = line.split('|').map((cell) => cell.trim());
    const folder = /^`src\/([a-z]+)\/`$/i.exec(cells[1] ?? '')?.[1];
    if (!folder) continue;
    const rule = cells[3] ?? '';
    const names = [...rule.matchAll(/`([^`]+)`/g)].map((m) => m[1]!);
    const everything = /^(everything|anything|the folders above)$/.test(rule);
    rows.push({ folder, allowed: everything ? null : names });
  }
  return rows;
}

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const isFolder = (name: string) =>
  statSync(join(SRC, name), { throwIfNoEntry: false })?.isDirectory();

/** `folder/rest` of each import of `file` that leaves its own folder of src/; a folder's index is `folder/index`. */
function crossImports(file: string): string[] {
  const own = relative(SRC, file).split('/')[0]!;
  const text = readFileSync(file, 'utf8');
  const targets: string[] = [];
  for (const match of text.matchAll(/(?:from|import)\s*\(?\s*'(\.[^']+)'/g)) {
    const target = posix.normalize(posix.join(posix.dirname(relative(SRC, file)), match[1]!));
    const folder = target.split('/')[0]!;
    if (target.startsWith('..') || folder === own || !isFolder(folder)) continue;
    targets.push(target.includes('/') ? target : `${target}/index`);
  }
  return targets;
}

/** The folders of src/ and, for each, the folders its files import. */
function folderImports(): Map<string, Set<string>> {
  const graph = new Map<string, Set<string>>();
  for (const entry of readdirSync(SRC, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const targets = sources(join(SRC, entry.name)).flatMap(crossImports);
    graph.set(entry.name, new Set(targets.map((target) => target.split('/')[0]!)));
  }
  return graph;
}

/** One circle of the graph as its folders in order, the first repeated at the end; null when there is none. */
function findCircle(graph: Map<string, Set<string>>): string[] | null {
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (folder: string): string[] | null => {
    const at = path.indexOf(folder);
    if (at >= 0) return [...path.slice(at), folder];
    if (done.has(folder)) return null;
    path.push(folder);
    for (const next of graph.get(folder) ?? []) {
      const circle = visit(next);
      if (circle) return circle;
    }
    path.pop();
    done.add(folder);
    return null;
  };
  for (const folder of graph.keys()) {
    const circle = visit(folder);
    if (circle) return circle;
  }
  return null;
}

function allows(allowed: readonly string[], target: string): boolean {
  return allowed.some((name) =>
    name.endsWith('/')
      ? target.startsWith(name)
      : target === name.replace(/\.tsx?$/, '') || target === name,
  );
}

describe('the layering of src/', () => {
  const rows = layeringTable();

  it('has a row for every folder', () => {
    const folders = readdirSync(SRC, { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => entry.name);
    expect(folders.filter((folder) => !rows.some((row) => row.folder === folder))).toEqual([]);
  });

  it('imports across folders only what each row allows', () => {
    const breaches: string[] = [];
    for (const row of rows) {
      if (row.allowed === null) continue;
      for (const file of sources(join(SRC, row.folder))) {
        for (const target of crossImports(file)) {
          if (!allows(row.allowed, target)) breaches.push(`${relative(SRC, file)} → ${target}`);
        }
      }
    }
    expect(breaches).toEqual([]);
  });

  it('has no circle between folders', () => {
    expect(findCircle(folderImports())).toBeNull();
  });
});
