import { FileCheck, Moon, Sun } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { errorText } from '../document/names';
import { invoke, openUrl } from '../native';
import { useAppStore } from '../stores/appStore';
import type { Theme } from '../stores/types';
import { Button } from '../ui/Button';
import { StepFrame } from './StepFrame';

// The host serves this address by making Korvenast the default PDF application.
const DEFAULT_APPS_URL = 'ms-settings:defaultapps';

interface WizardPreferencesStepProps {
  theme: Theme;
  setTheme: (theme: Theme) => void;
  onDone: () => void;
}

function Row({ title, text, children }: { title: string; text: string; children: ReactNode }) {
  return (
    <div className="flex items-center gap-4 rounded-lg border border-edge bg-surface-2 px-4 py-3">
      <div className="min-w-0 flex-1">
        <div className="font-semibold">{title}</div>
        <div className="mt-0.5 text-[12px] leading-snug text-ink-muted">{text}</div>
      </div>
      <div className="flex shrink-0 gap-1.5">{children}</div>
    </div>
  );
}

function Switch({ on, label, onToggle }: { on: boolean; label: string; onToggle: () => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      onClick={onToggle}
      className={`relative h-5 w-9 rounded-full transition-colors ${on ? 'bg-accent' : 'bg-surface-3'}`}
    >
      <span
        className={`absolute top-0.5 size-4 rounded-full bg-white shadow transition-[left] ${on ? 'left-[18px]' : 'left-0.5'}`}
      />
    </button>
  );
}

async function makeDefaultPdfApp(): Promise<void> {
  const { showToast } = useAppStore.getState();
  try {
    // A copy built and never installed has no desktop entry for the desktop to point at yet.
    const registered = await invoke<boolean>('register_desktop_entry');
    await openUrl(DEFAULT_APPS_URL);
    showToast(
      registered
        ? 'Korvenast is registered for your user and is now the default PDF app'
        : 'Korvenast is now the default PDF app',
    );
  } catch (error) {
    showToast(`Could not make Korvenast the default PDF app: ${errorText(error)}`);
  }
}

/** Default app, file-manager entries and theme. */
export function WizardPreferencesStep({ theme, setTheme, onDone }: WizardPreferencesStepProps) {
  const [menuOn, setMenuOn] = useState(false);

  useEffect(() => {
    let live = true;
    invoke<boolean>('context_menu_enabled').then(
      (enabled) => {
        if (live) setMenuOn(enabled === true);
      },
      (error: unknown) => console.error('context_menu_enabled failed', error),
    );
    return () => {
      live = false;
    };
  }, []);

  const toggleMenu = async () => {
    const enable = !menuOn;
    try {
      await invoke('set_context_menu', { enable });
      setMenuOn(enable);
    } catch (error) {
      useAppStore.getState().showToast(`Could not update file manager menu: ${errorText(error)}`);
    }
  };

  const themeButton = (value: Theme, label: string, icon: ReactNode) => (
    <Button
      aria-pressed={theme === value}
      className={theme === value ? 'border-accent! bg-accent/15!' : ''}
      onClick={() => setTheme(value)}
    >
      {icon}
      {label}
    </Button>
  );

  return (
    <StepFrame
      heading="Make it yours"
      lead="All of this can be changed later."
      actions={
        <Button tone="primary" onClick={onDone}>
          Next
        </Button>
      }
    >
      <div className="flex flex-col gap-2.5">
        <Row
          title="Default PDF app"
          text="PDF files you open from the file manager or a browser download open in Korvenast."
        >
          <Button onClick={() => void makeDefaultPdfApp()}>
            <FileCheck size={14} />
            Make default
          </Button>
        </Row>
        <Row
          title="File manager right-click menu"
          text="Adds “Open with Korvenast” when right-clicking PDF files."
        >
          <Switch
            on={menuOn}
            label="File manager right-click menu"
            onToggle={() => void toggleMenu()}
          />
        </Row>
        <Row title="Theme" text="Dark is the default.">
          {themeButton('dark', 'Dark', <Moon size={14} />)}
          {themeButton('light', 'Light', <Sun size={14} />)}
        </Row>
      </div>
    </StepFrame>
  );
}
