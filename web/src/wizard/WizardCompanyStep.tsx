import { CompanyKitEditor } from '../kit/CompanyKitEditor';
import { Button } from '../ui/Button';
import { StepFrame } from './StepFrame';

/** The company details; the editor stores each change itself. */
export function WizardCompanyStep({ onDone }: { onDone: () => void }) {
  return (
    <StepFrame
      heading="Set up your Company Kit"
      lead="Your company details auto-fill photo reports and templates. Got a .kvkit file from the office? Import it and every seat matches."
      actions={
        <>
          <Button onClick={onDone}>Skip for now</Button>
          <Button tone="primary" onClick={onDone}>
            Next
          </Button>
        </>
      }
    >
      <CompanyKitEditor compact />
    </StepFrame>
  );
}
