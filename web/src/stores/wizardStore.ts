// The first-run wizard's flags.

import { create } from 'zustand';
import { loadAppDataRecord, saveAppData } from '../native';
import { doneFromRecord, WIZARD_KEY } from './records';

interface WizardStore {
  /** False until the stored state has been read. */
  hydrated: boolean;
  wizardDone: boolean;
  /** The wizard is shown on request (Help opens it). */
  wizardOpen: boolean;
  hydrate: () => Promise<void>;
  setWizardOpen: (open: boolean) => void;
  completeWizard: () => void;
}

export const useWizardStore = create<WizardStore>()((set) => ({
  hydrated: false,
  wizardDone: false,
  wizardOpen: false,
  hydrate: async () => {
    const record = await loadAppDataRecord(WIZARD_KEY);
    set({ wizardDone: doneFromRecord(record.value), hydrated: true });
  },
  setWizardOpen: (wizardOpen) => set({ wizardOpen }),
  completeWizard: () => {
    set({ wizardDone: true, wizardOpen: false });
    // A damaged record holds nothing worth keeping; left in place it would bring the wizard back at every start.
    void saveAppData(WIZARD_KEY, { done: true }, { replaceUnreadable: true });
  },
}));
