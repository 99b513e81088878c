import { useEffect, useState } from 'react';
import { wordmarkFor } from '../ui/theme';
import { useAppStore } from '../stores/appStore';
import { useWizardStore } from '../stores/wizardStore';
import { Toast } from '../workspace/Workspace';
import { WizardAiKeyStep } from './WizardAiKeyStep';
import { WizardCompanyStep } from './WizardCompanyStep';
import { WizardPreferencesStep } from './WizardPreferencesStep';
import { WizardReadyStep } from './WizardReadyStep';

const STEP_COUNT = 4;

function ProgressMarks({ step }: { step: number }) {
  return (
    <div className="flex items-center gap-1.5" aria-label={`Step ${step} of ${STEP_COUNT}`}>
      {Array.from({ length: STEP_COUNT }, (_, index) => (
        <span
          key={index}
          data-current={index + 1 === step || undefined}
          className={
            index + 1 === step
              ? 'h-1.5 w-6 rounded-full bg-accent'
              : 'size-1.5 rounded-full bg-surface-3'
          }
        />
      ))}
    </div>
  );
}

/** The first-run guide that stands in place of the workspace until it is completed. */
export function SetupWizard() {
  const theme = useAppStore((state) => state.theme);
  const setTheme = useAppStore((state) => state.setTheme);
  const [step, setStep] = useState(1);
  const next = () => setStep((current) => current + 1);

  useEffect(() => {
    // Shown because the record is not done, it stays until it is completed.
    useWizardStore.getState().setWizardOpen(true);
  }, []);

  return (
    <div className="grid h-full place-items-center bg-surface-0 text-ink" data-setup-wizard>
      <div className="flex h-[520px] max-h-full w-[720px] max-w-[95%] flex-col rounded-2xl border border-edge bg-surface-1 p-8 shadow-2xl shadow-black/40">
        <div className="mb-5 flex items-center justify-between">
          <img src={wordmarkFor(theme)} alt="Korvenast" draggable={false} className="h-8 w-auto" />
          <ProgressMarks step={step} />
        </div>
        <div className="flex min-h-0 flex-1 flex-col" data-wizard-step={step}>
          {step === 1 && <WizardPreferencesStep theme={theme} setTheme={setTheme} onDone={next} />}
          {step === 2 && <WizardCompanyStep onDone={next} />}
          {step === 3 && <WizardAiKeyStep onDone={next} />}
          {step === 4 && (
            <WizardReadyStep onDone={() => useWizardStore.getState().completeWizard()} />
          )}
        </div>
      </div>
      <Toast />
    </div>
  );
}
