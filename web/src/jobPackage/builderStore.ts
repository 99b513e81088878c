// The Package Builder's state, kept for the life of the page: closing the dialog keeps the package being put
// together for the next opening.

import { create } from 'zustand';
import type { PackageMeta, PackageOptions } from '../packages/manifest';
import type { TemplateEntry } from '../templates/library';
import type { PackageItem } from './items';
import type { RestoredPackage } from './restore';

export interface ForeignPackage {
  tabId: string;
  restored: RestoredPackage;
}

export interface BuilderState {
  meta: PackageMeta;
  documents: PackageItem[];
  photos: PackageItem[];
  view: 'documents' | 'photos';
  selectedPhotoId: string;
  options: PackageOptions;
  templates: TemplateEntry[];
  replaceTabId: string | null;
  /** Whether the package being re-edited was built on this machine, which lets its paths lead anywhere the user's files are. */
  builtHere: boolean;
  building: boolean;
  buildStatus: string | null;
  buildStopRequested: boolean;
  setupHidden: boolean;
  aiBusy: string | null;
  aiError: string | null;
  aiNotice: string | null;
  stopRequested: boolean;
  /** A package made elsewhere, shown but not restored until the user confirms. */
  foreign: ForeignPackage | null;
}

export const START_STATE: BuilderState = {
  meta: {
    packageType: 'closeout',
    jobName: '',
    jobAddress: '',
    customer: '',
    claimNumber: '',
    preparedBy: '',
  },
  documents: [],
  photos: [],
  view: 'documents',
  selectedPhotoId: '',
  options: {
    includeCover: true,
    includeToc: true,
    includeDividers: true,
    photoLayout: 'large',
    photoPageOrientation: 'portrait',
  },
  templates: [],
  replaceTabId: null,
  builtHere: true,
  building: false,
  buildStatus: null,
  buildStopRequested: false,
  setupHidden: false,
  aiBusy: null,
  aiError: null,
  aiNotice: null,
  stopRequested: false,
  foreign: null,
};

export const usePackageBuilder = create<BuilderState>(() => START_STATE);

export const builder = () => usePackageBuilder.getState();
export const patchBuilder = (patch: Partial<BuilderState>) => usePackageBuilder.setState(patch);

export function updatePhotos(update: (photos: PackageItem[]) => PackageItem[]): void {
  usePackageBuilder.setState((state) => ({ photos: update(state.photos) }));
}

export function updateDocuments(update: (documents: PackageItem[]) => PackageItem[]): void {
  usePackageBuilder.setState((state) => ({ documents: update(state.documents) }));
}
