import { PDFDocument, PDFName, PDFString, type PDFRef } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, it } from 'vitest';
import { loadPdf } from '../document/pdf';
import { registerDoc, unregisterDoc } from '../document/registry';
import { useDocStore } from '../stores/docStore';
import { addLayers, addOutline } from '../testing/pdfFixtures';
import { readComments } from './comments';
import { getLayerConfig, listLayers, setLayerVisible } from './layers';
import { listedNodes, readOutline } from './outline';

const TAB = 'sidebar-tab';

async function open(build: (doc: PDFDocument) => void, pages = 3): Promise<void> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < pages; i++) doc.addPage([300, 300]);
  build(doc);
  const bytes = await doc.save();
  registerDoc(TAB, await loadPdf(bytes.slice()), bytes);
}

afterEach(() => {
  unregisterDoc(TAB);
  useDocStore.setState(useDocStore.getInitialState(), true);
});

describe('the outline', () => {
  it('flattens depth first with parents, pages and addresses; unresolved destinations keep no page', async () => {
    await open((doc) =>
      addOutline(doc, [
        {
          title: 'Plans',
          page: 1,
          children: [
            { title: 'Level 2', page: 3, children: [{ title: '', page: 2 }] },
            { title: 'Missing', named: 'nowhere' },
          ],
        },
        { title: 'Supplier', url: 'https://example.com/spec' },
      ]),
    );
    const nodes = await readOutline(TAB);
    expect(nodes).toEqual([
      { title: 'Plans', depth: 0, childCount: 2, parent: -1, page: 1 },
      { title: 'Level 2', depth: 1, childCount: 1, parent: 0, page: 3 },
      { title: '(untitled)', depth: 2, childCount: 0, parent: 1, page: 2 },
      { title: 'Missing', depth: 1, childCount: 0, parent: 0 },
      { title: 'Supplier', depth: 0, childCount: 0, parent: -1, url: 'https://example.com/spec' },
    ]);
    // Collapsing the top hides every descendant; the inner node's own state comes back with it.
    expect(listedNodes(nodes, new Set([0, 1]))).toEqual([0, 4]);
    expect(listedNodes(nodes, new Set([1]))).toEqual([0, 1, 3, 4]);
  });

  it('is empty for a document without one', async () => {
    await open(() => undefined);
    expect(await readOutline(TAB)).toEqual([]);
    expect(await readOutline('no-such-tab')).toEqual([]);
  });
});

describe('the comments', () => {
  it('lists annotations of the comment kinds that carry text or an author, page by page', async () => {
    await open((doc) => {
      const annot = (fields: Record<string, unknown>) =>
        doc.context.register(doc.context.obj({ Type: 'Annot', Rect: [10, 10, 60, 60], ...fields }));
      const annots = (page: number, ...refs: PDFRef[]) =>
        doc.getPage(page - 1).node.set(PDFName.of('Annots'), doc.context.obj(refs));
      annots(1, annot({ Subtype: 'Text', Contents: PDFString.of('Check grid C') }));
      annots(2, annot({ Subtype: 'Link', Contents: PDFString.of('not a comment') }));
      annots(
        3,
        annot({
          Subtype: 'Stamp',
          Contents: PDFString.of('Approved as noted'),
          T: PDFString.of('R. Vance'),
        }),
        annot({ Subtype: 'Stamp' }),
      );
    });
    expect(await readComments(TAB)).toEqual([
      { page: 1, kind: 'Note', text: 'Check grid C' },
      { page: 3, kind: 'Stamp', author: 'R. Vance', text: 'Approved as noted' },
    ]);
  });
});

describe('the layers', () => {
  it('lists nested groups flat with their default visibility, and switches them for the page views', async () => {
    await open((doc) =>
      addLayers(
        doc,
        [
          { name: 'Site', on: true },
          { name: 'Grid', on: false },
          { name: 'Notes', on: true },
        ],
        [0, ['Details', 1, 2]],
      ),
    );
    useDocStore.getState().initDoc(TAB, { pageCount: 3, pageSizes: [], fileSize: 0 });
    const shown = await listLayers(TAB, 0);
    expect(shown.map(({ name, visible }) => [name, visible])).toEqual([
      ['Site', true],
      ['Grid', false],
      ['Notes', true],
    ]);
    const [site] = await listLayers(TAB, 0);
    await setLayerVisible(TAB, 0, site!.id, false);
    await setLayerVisible(TAB, 0, site!.id, true);
    await setLayerVisible(TAB, 0, site!.id, false);
    expect(useDocStore.getState().docs[TAB]?.layersTick).toBe(3);
    expect((await listLayers(TAB, 0))[0]!.visible).toBe(false);
    expect((await getLayerConfig(TAB, 0))!.isVisible({ type: 'OCG', id: site!.id })).toBe(false);
    // A new version starts from the document's defaults.
    expect((await listLayers(TAB, 1))[0]!.visible).toBe(true);
  });

  it('is empty without optional content', async () => {
    await open(() => undefined);
    expect(await listLayers(TAB, 0)).toEqual([]);
  });
});
