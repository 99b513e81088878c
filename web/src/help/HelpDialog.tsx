import { useEffect, useState } from 'react';
import { CompanyKitEditor } from '../kit/CompanyKitEditor';
import { appVersion } from '../native';
import { useAppStore } from '../stores/appStore';
import { useWizardStore } from '../stores/wizardStore';
import { Dialog } from '../ui/Dialog';
import { AboutTab } from './AboutTab';
import { HELP_TABS, type HelpTabId } from './content';
import { ShortcutsTab } from './ShortcutsTab';

function CompanyTab() {
  const runWizard = () => {
    useAppStore.getState().setHelpOpen(false);
    useWizardStore.getState().setWizardOpen(true);
  };
  return (
    <>
      <h3 className="text-[15px] font-semibold">Company Kit</h3>
      <p className="mt-1 mb-4 text-[12px] leading-relaxed text-ink-muted">
        Auto-fill, stamps, and site-markup presets shared by your whole crew — export a .kvkit and
        import it on their machines.
      </p>
      <CompanyKitEditor />
      <div className="mt-5 border-t border-edge pt-4">
        <button
          type="button"
          className="text-[12px] text-accent hover:underline"
          onClick={runWizard}
        >
          Prefer a guided run-through? Run the setup wizard (theme, file manager menu, company kit,
          AI)
        </button>
      </div>
    </>
  );
}

/** Settings and help: shortcuts, the company kit and About. */
export function HelpDialog() {
  const helpOpen = useAppStore((state) => state.helpOpen);
  // Kept while the workspace stays mounted, so Help reopens on the tab last shown.
  const [tab, setTab] = useState<HelpTabId>('shortcuts');
  const [version, setVersion] = useState('');

  useEffect(() => {
    if (!helpOpen) return;
    let live = true;
    appVersion().then(
      (answer) => {
        if (live) setVersion(answer);
      },
      (error: unknown) => console.error('Could not read the version', error),
    );
    return () => {
      live = false;
    };
  }, [helpOpen]);

  if (!helpOpen) return null;
  return (
    <Dialog
      title="Settings"
      width="xl"
      flush
      onClose={() => useAppStore.getState().setHelpOpen(false)}
    >
      <div className="flex h-[500px] max-h-[calc(90vh-3.5rem)] w-full">
        <nav className="flex w-[168px] shrink-0 flex-col gap-0.5 border-r border-edge p-2">
          {HELP_TABS.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              aria-current={tab === id ? 'page' : undefined}
              className={`flex h-8 items-center gap-2 rounded-md px-2.5 text-left ${
                tab === id
                  ? 'bg-accent/15 font-semibold text-ink'
                  : 'text-ink-muted hover:bg-surface-3 hover:text-ink'
              }`}
              onClick={() => setTab(id)}
            >
              <Icon size={15} />
              {label}
            </button>
          ))}
        </nav>
        <div className="min-w-0 flex-1 overflow-auto px-6 py-5" data-help-tab={tab}>
          {tab === 'shortcuts' && <ShortcutsTab />}
          {tab === 'company' && <CompanyTab />}
          {tab === 'about' && <AboutTab version={version} />}
        </div>
      </div>
    </Dialog>
  );
}
