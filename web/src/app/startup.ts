// The window's start-up sequence: what runs while the page shows its blank
// surface, and then, once the layout shows, the files the launch names.

import { invoke } from '../native';
import { loadKit, setKitLibrariesReload } from '../kit/companyKit';
import { useAiStore } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { useStampStore } from '../stores/stampStore';
import { useWizardStore } from '../stores/wizardStore';
import { checkForUpdates } from '../updates/checkForUpdates';
import { openFromWindowUrl } from '../windows/adopt';
import { reopenAfterLostPage, reportOpenFiles, takeRecovery } from '../windows/recovery';
import { isMainWindow } from '../windows/windowRole';
import { handleLaunchArgs } from './launchArgs';

export { isMainWindow };

export interface StartupStep {
  name: string;
  run: () => Promise<void>;
}

async function openCommandLinePaths(): Promise<void> {
  let paths: string[] = [];
  try {
    const reply = await invoke<unknown>('get_cli_open_paths');
    if (Array.isArray(reply)) paths = reply.filter((arg): arg is string => typeof arg === 'string');
  } catch (error) {
    console.error('Could not read the command-line paths', error);
  }
  await handleLaunchArgs(paths);
}

// A page that comes after one lost with its web process opens what that one had open, not what the launch named.
async function openLaunchFiles(): Promise<void> {
  const recovery = await takeRecovery();
  if (recovery) {
    await reopenAfterLostPage(recovery);
    return;
  }
  if (isMainWindow) await openCommandLinePaths();
  await openFromWindowUrl();
}

// In order; each step waits for the one before. The stores' hydrations read
// separate records, so they are asked of the host at once.
const PREPARE_STEPS: readonly StartupStep[] = [
  atOnce('hydrate the stores', [
    { name: 'hydrate settings', run: () => useAppStore.getState().hydrate() },
    {
      name: 'hydrate stamps',
      run: () => {
        // An applied company kit replaces the stamps and presets: read them again then.
        setKitLibrariesReload(() => useStampStore.getState().hydrate());
        return useStampStore.getState().hydrate();
      },
    },
    { name: 'hydrate AI settings', run: () => useAiStore.getState().hydrate() },
    { name: 'hydrate wizard', run: () => useWizardStore.getState().hydrate() },
  ]),
  {
    name: 'ask whether an AI key is stored',
    // Not awaited: the panel asks again when it is shown without a key.
    run: () => {
      void invoke('ai_key_status').then(
        (stored) => useAiStore.getState().setHasKey(stored === true),
        () => useAiStore.getState().setHasKey(false),
      );
      useAiStore.getState().setHasGatewayToken(false);
      return Promise.resolve();
    },
  },
  {
    name: 'detect Ghostscript',
    // Not awaited: its answer is only stored.
    run: () => {
      void useAppStore.getState().detectGhostscript();
      return Promise.resolve();
    },
  },
  {
    name: 'load the company kit',
    // Not awaited: later reads of the kit are synchronous from its cache.
    run: () => {
      void loadKit();
      return Promise.resolve();
    },
  },
];

// After the window shows its content.
const LAUNCH_STEPS: readonly StartupStep[] = [
  { name: 'open the launch files', run: openLaunchFiles },
  ...(isMainWindow
    ? [
        {
          name: 'check for updates',
          // Not awaited: the offer comes whenever the feed answers.
          run: () => {
            void checkForUpdates(true);
            return Promise.resolve();
          },
        },
      ]
    : []),
];

/**
 * Runs the steps one after another. A step that fails is logged and counts as
 * done, so a window never stays blank because one step broke.
 */
export async function runStartupSequence(steps: readonly StartupStep[]): Promise<void> {
  for (const step of steps) {
    try {
      await step.run();
    } catch (error) {
      console.error(`Start-up step ${step.name} failed`, error);
    }
  }
}

/** One step of steps that do not wait for each other; each failure is logged as the sequence logs it. */
export function atOnce(name: string, steps: readonly StartupStep[]): StartupStep {
  return {
    name,
    run: async () => {
      await Promise.all(steps.map((step) => runStartupSequence([step])));
    },
  };
}

let startup: Promise<void> | null = null;

/** Starts the sequence once per page load; `onReady` comes between the stored state and the launch files. */
export function startUp(onReady: () => void): Promise<void> {
  startup ??= (async () => {
    await runStartupSequence(PREPARE_STEPS);
    reportOpenFiles();
    onReady();
    await runStartupSequence(LAUNCH_STEPS);
  })();
  return startup;
}
