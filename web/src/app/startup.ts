// The window's start-up sequence: what runs while the page shows its blank
// surface, before the layout appears.

import { useAppStore } from '../stores/appStore';
import { useWizardStore } from '../stores/wizardStore';

export interface StartupStep {
  name: string;
  run: () => Promise<void>;
}

// In order; each step waits for the one before. The stores' hydration and the
// launch steps join this list as they are built.
const STARTUP_STEPS: readonly StartupStep[] = [
  { name: 'hydrate settings', run: () => useAppStore.getState().hydrate() },
  { name: 'hydrate wizard', run: () => useWizardStore.getState().hydrate() },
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

let startup: Promise<void> | null = null;

/** Starts the sequence once per page load; later calls share that run. */
export function startUp(): Promise<void> {
  startup ??= runStartupSequence(STARTUP_STEPS);
  return startup;
}
