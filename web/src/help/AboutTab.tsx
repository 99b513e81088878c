import { ChevronRight, RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { wordmarkFor } from '../ui/theme';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { checkForUpdates } from '../updates/checkForUpdates';
import { openExternalUrl } from '../updates/externalLinks';
import { OPEN_SOURCE_COMPONENTS } from './content';

export function AboutTab({ version }: { version: string }) {
  const theme = useAppStore((state) => state.theme);
  const [componentsOpen, setComponentsOpen] = useState(false);
  const [checking, setChecking] = useState(false);
  const check = async () => {
    setChecking(true);
    await checkForUpdates(false);
    setChecking(false);
  };
  return (
    <>
      <h3 className="mb-4 text-[15px] font-semibold">About</h3>
      <div className="flex items-center gap-4">
        <img src={wordmarkFor(theme)} alt="Korvenast" draggable={false} className="h-7 w-auto" />
        <div className="text-[12px] leading-snug">
          <div data-app-version>Version {version || '…'}</div>
          <div className="text-ink-muted">Korvenast LLC</div>
        </div>
      </div>
      <Button className="mt-4" disabled={checking} onClick={() => void check()}>
        <RefreshCw size={14} className={checking ? 'animate-spin' : ''} />
        Check for updates
      </Button>
      <div className="mt-6">
        <button
          type="button"
          aria-expanded={componentsOpen}
          className="flex items-center gap-1 font-semibold text-ink hover:text-accent"
          onClick={() => setComponentsOpen((open) => !open)}
        >
          <ChevronRight
            size={14}
            className={`transition-transform ${componentsOpen ? 'rotate-90' : ''}`}
          />
          Open-source components
        </button>
        {componentsOpen && (
          <div className="mt-2 pl-5">
            <ul className="flex flex-col gap-1" data-open-source>
              {OPEN_SOURCE_COMPONENTS.map(({ name, license, url }) => (
                <li key={name} className="text-ink-muted">
                  <button
                    type="button"
                    className="text-accent hover:underline"
                    onClick={() => void openExternalUrl(url)}
                  >
                    {name}
                  </button>{' '}
                  — {license}
                </li>
              ))}
            </ul>
            <p className="mt-3 text-[12px] leading-relaxed text-ink-faint">
              Full license texts ship with the app. Optional maximum-compression mode uses a
              separately installed Ghostscript (AGPL) — never bundled.
            </p>
          </div>
        )}
      </div>
    </>
  );
}
