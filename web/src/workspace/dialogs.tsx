// Every dialog's code loads the first time it opens, so the first screen's
// script holds the shell only. Once loaded, a dialog stays mounted and keeps
// what it held between openings, as it would had it come with the shell.

import { lazy, Suspense, useState, type ComponentType } from 'react';
import { useCloseStore } from '../close/closeStore';
import { useAiStore } from '../stores/aiStore';
import { useAppStore, type AppStore } from '../stores/appStore';

function lazyDialog<P extends object>(
  load: () => Promise<ComponentType<P>>,
  useOpen: () => boolean,
): ComponentType<P> {
  const Loaded = lazy(async () => ({ default: await load() }));
  return function LazyDialog(props: P) {
    const open = useOpen();
    const [opened, setOpened] = useState(open);
    if (open && !opened) setOpened(true);
    if (!opened) return null;
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  };
}

/** Open while the workspace store holds something under `key`. */
const whileSet = (key: keyof AppStore) =>
  function useOpen() {
    return useAppStore((state) => Boolean(state[key]));
  };

export const MergeDialog = lazyDialog(
  () => import('../merge/MergeDialog').then((m) => m.MergeDialog),
  whileSet('mergeOpen'),
);
export const BatchStampDialog = lazyDialog(
  () => import('../stamping/BatchStampDialog').then((m) => m.BatchStampDialog),
  whileSet('batchStampOpen'),
);
export const PhotoReportDialog = lazyDialog(
  () => import('../photos/PhotoReportDialog').then((m) => m.PhotoReportDialog),
  whileSet('photoReportOpen'),
);
export const PackageBuilderDialog = lazyDialog(
  () => import('../jobPackage/PackageBuilderDialog').then((m) => m.PackageBuilderDialog),
  whileSet('jobPackageOpen'),
);
export const JsaBuilderDialog = lazyDialog(
  () => import('../jsa/JsaBuilderDialog').then((m) => m.JsaBuilderDialog),
  whileSet('jsaBuilderOpen'),
);
export const SplitDialog = lazyDialog(
  () => import('../split/SplitDialog').then((m) => m.SplitDialog),
  whileSet('splitOpen'),
);
export const HelpDialog = lazyDialog(
  () => import('../help/HelpDialog').then((m) => m.HelpDialog),
  whileSet('helpOpen'),
);
export const CalibrateDialog = lazyDialog(
  () => import('../canvas/CalibrateDialog').then((m) => m.CalibrateDialog),
  whileSet('calibrate'),
);
export const TemplateLibraryDialog = lazyDialog(
  () => import('../templates/TemplateLibraryDialog').then((m) => m.TemplateLibraryDialog),
  whileSet('templatesOpen'),
);
export const BatchOcrDialog = lazyDialog(
  () => import('../batchOcr/BatchOcrDialog').then((m) => m.BatchOcrDialog),
  whileSet('batchOcrOpen'),
);
export const PasswordDialog = lazyDialog(
  () => import('../protect/PasswordDialog').then((m) => m.PasswordDialog),
  whileSet('passwordPrompt'),
);
export const CompressDialog = lazyDialog(
  () => import('../compress/CompressDialog').then((m) => m.CompressDialog),
  whileSet('compressOpen'),
);
export const ProtectDialog = lazyDialog(
  () => import('../protect/ProtectDialog').then((m) => m.ProtectDialog),
  whileSet('protectOpen'),
);
export const AiSettingsDialog = lazyDialog(
  () => import('../ai/AiSettingsDialog').then((m) => m.AiSettingsDialog),
  function useOpen() {
    return useAiStore((state) => state.settingsOpen);
  },
);
// Asked for a window closing or a tab closing.
export const UnsavedChangesDialog = lazyDialog(
  () => import('../close/UnsavedChangesDialog').then((m) => m.UnsavedChangesDialog),
  function useOpen() {
    const windowClosing = useAppStore((state) => state.confirmCloseOpen);
    const tabClosing = useCloseStore((state) => state.tabId !== null);
    return windowClosing || tabClosing;
  },
);
