import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import { makePdf } from '../../testing/pdfFixtures';
import { LOAD_OPTIONS } from '../save/saveOptions';
import { wholeFileBytes } from '../save/wholeFile';
import { openGraphDocument, rebuildGraphDocument } from './graphDocument';
import type { GraphPage, OpenedPage } from './pageGraph';
import { NEW_TREE_KIDS, setPageList } from './pageTree';

const latin1 = (bytes: Uint8Array) => new TextDecoder('latin1').decode(bytes);

/** The page objects written in the update after the bytes as opened. */
const pagesInUpdate = (opened: Uint8Array, rebuilt: Uint8Array) =>
  latin1(rebuilt.subarray(opened.length)).match(/\/Type \/Page\b(?!s)/g)?.length ?? 0;

const graphOf = (opened: readonly OpenedPage[]) =>
  opened.map((page, id): GraphPage => ({ id, rotation: page.rotation, baseCrop: page.baseCrop }));

describe('rebuilding the editable document', () => {
  it.each<[string, (graph: GraphPage[]) => GraphPage[], number]>([
    ['a rotate', (g) => g.map((p) => (p.id === 1 ? { ...p, rotation: 90 } : p)), 1],
    [
      'a crop',
      (g) =>
        g.map((p) => (p.id === 0 ? { ...p, crop: { x: 50, y: 50, width: 300, height: 300 } } : p)),
      1,
    ],
    ['a reorder', (g) => [g[2]!, g[0]!, g[1]!], 0],
  ])('writes only the pages %s changed into the update', async (_, edit, written) => {
    const bytes = await makePdf({
      pages: [
        [612, 792],
        [612, 792],
        [792, 612],
      ],
      rotateFirst: 180,
    });
    const { document, opened } = await openGraphDocument(bytes);
    const graph = graphOf(opened);
    const edited = edit(graph);
    const rebuilt = await rebuildGraphDocument(document, edited, []);
    expect(pagesInUpdate(bytes, rebuilt)).toBe(written);

    const read = await PDFDocument.load(rebuilt);
    expect(read.getPages().map((page) => page.getRotation().angle)).toEqual(
      edited.map((page) => page.rotation),
    );
    expect(read.getPages().map((page) => page.getCropBox())).toEqual(
      edited.map((page) => page.crop ?? page.baseCrop),
    );
  });

  it('keeps pages in nodes in the same nodes: a turn writes its page, a delete the pages that change node', async () => {
    const lib = await PDFDocument.load(
      await makePdf({ pages: Array.from({ length: 70 }, () => [612, 792]) }),
      LOAD_OPTIONS,
    );
    setPageList(lib, lib.getPages(), NEW_TREE_KIDS);
    const bytes = await wholeFileBytes(lib);
    const { document, opened } = await openGraphDocument(bytes);
    const graph = graphOf(opened);
    const turned = graph.map((p) => (p.id === 3 ? { ...p, rotation: 90 } : p));
    expect(pagesInUpdate(bytes, await rebuildGraphDocument(document, turned, []))).toBe(1);

    // Pages 33 and 65 move into the node before theirs; page 4 keeps its turn.
    const rebuilt = await rebuildGraphDocument(document, turned.slice(1), []);
    expect(pagesInUpdate(bytes, rebuilt)).toBe(3);
    const read = await PDFDocument.load(rebuilt);
    const root = read.catalog.Pages();
    expect(read.getPages().map((page) => page.getRotation().angle)).toEqual(
      turned.slice(1).map((page) => page.rotation),
    );
    expect(read.getPages().every((page) => page.node.Parent()?.Parent() === root)).toBe(true);
  });

  it('writes a page turned back to how it opened, over the turn an earlier rebuild wrote', async () => {
    const bytes = await makePdf({
      pages: [
        [612, 792],
        [612, 792],
      ],
    });
    const { document, opened } = await openGraphDocument(bytes);
    const graph = graphOf(opened);
    await rebuildGraphDocument(document, [{ ...graph[0]!, rotation: 270 }, graph[1]!], []);
    const back = await PDFDocument.load(await rebuildGraphDocument(document, graph, []));
    expect(back.getPages().map((page) => page.getRotation().angle)).toEqual([0, 0]);
  });
});
