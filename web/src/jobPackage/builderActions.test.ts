import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PDFDocumentProxy } from '../document/pdf';
import { registerDoc, unregisterDoc } from '../document/registry';
import { fakeIpc } from '../native/fakeIpc';
import { buildPackageManifest, PACKAGE_KEYWORD_PREFIX } from '../packages/manifest';
import { useAppStore } from '../stores/appStore';
import { confirmForeignPackage, readActivePackage } from './builderActions';
import { builder, patchBuilder } from './builderStore';
import type { PackageItem } from './items';

const TAB = 'tab-package';
const META = {
  packageType: 'closeout' as const,
  jobName: 'Maple St',
  jobAddress: '',
  customer: '',
  claimNumber: '',
  preparedBy: '',
};
const OPTIONS = {
  includeCover: true,
  includeToc: true,
  includeDividers: true,
  photoLayout: 'large' as const,
  photoPageOrientation: 'portrait' as const,
};
const DOCUMENT: PackageItem = { id: 'd1', kind: 'pdf', path: '/jobs/permit.pdf', label: 'permit' };
const ROOF: PackageItem = { id: 'p1', kind: 'photo', path: '/jobs/roof.jpg', label: 'roof' };

function manifestKeywords(): string {
  const manifest = buildPackageManifest({
    meta: META,
    options: OPTIONS,
    documents: [DOCUMENT],
    photos: [ROOF],
  });
  const json = new TextEncoder().encode(JSON.stringify(manifest));
  return PACKAGE_KEYWORD_PREFIX + btoa(String.fromCharCode(...json));
}

/** A tab just opened: its document is registered, its package mark not given yet. */
function openTab(getMetadata: () => Promise<{ info: object }>): void {
  unregisterDoc(TAB);
  const pdf = { numPages: 1, getMetadata, loadingTask: { destroy: () => Promise.resolve() } };
  registerDoc(TAB, pdf as unknown as PDFDocumentProxy, new Uint8Array(1));
  useAppStore.setState({
    tabs: [{ id: TAB, path: '/jobs/packet.pdf', name: 'packet.pdf', loading: false }],
    activeTabId: TAB,
    jobPackageOpen: true,
    toast: null,
  });
}

beforeEach(() => {
  // Nothing stored, so no package counts as built here; every file named may be read.
  fakeIpc((command) =>
    command === 'load_app_data'
      ? { json: 'null' }
      : command === 'package_item_refusal'
        ? { json: null }
        : undefined,
  );
  patchBuilder({ foreign: null, replaceTabId: null, photos: [] });
});

describe('reading the active tab’s package when the builder opens', () => {
  it('reads the list of a package whose tab is not marked as one yet', async () => {
    openTab(() => Promise.resolve({ info: { Keywords: manifestKeywords() } }));
    await readActivePackage();
    expect(builder().foreign?.tabId).toBe(TAB);
    expect(builder().foreign?.restored.meta.jobName).toBe('Maple St');
    expect(builder().foreign?.restored.documents.map((item) => item.path)).toEqual([DOCUMENT.path]);
  });

  it.each([
    ['has no list', () => Promise.resolve({ info: { Keywords: 'roof, gutters' } })],
    ['cannot be read', () => Promise.reject(new Error('bad trailer'))],
    [
      'has a list that does not read',
      () => Promise.resolve({ info: { Keywords: `${PACKAGE_KEYWORD_PREFIX}!!` } }),
    ],
  ])(
    'takes a tab not marked yet whose document %s for no package, without a word',
    async (_, read) => {
      openTab(read);
      await readActivePackage();
      expect(builder().foreign).toBeNull();
      expect(builder().replaceTabId).toBeNull();
      expect(useAppStore.getState().toast).toBeNull();
    },
  );

  it('keeps the previews the board shows for the same photos of the same files, and gives back the others', async () => {
    const revoked = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    openTab(() => Promise.resolve({ info: { Keywords: manifestKeywords() } }));
    await readActivePackage();
    patchBuilder({
      photos: [
        { ...ROOF, previewUrl: 'blob:roof', hasGps: true, takenAt: 5 },
        { ...ROOF, id: 'p2', path: '/jobs/yard.jpg', previewUrl: 'blob:yard' },
      ],
    });
    await confirmForeignPackage();
    expect(builder().replaceTabId).toBe(TAB);
    expect(builder().photos).toEqual([
      expect.objectContaining({ id: 'p1', previewUrl: 'blob:roof', hasGps: true, takenAt: 5 }),
    ]);
    expect(revoked.mock.calls).toEqual([['blob:yard']]);
    revoked.mockRestore();
  });
});
