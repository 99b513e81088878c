import { Plus, X } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { Button } from '../ui/Button';
import { loadKit, saveKit, type CompanyKit } from './companyKit';

const FIELD =
  'h-8 w-full rounded-md border border-edge bg-surface-1 px-2.5 text-[13px] text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none';

function Labelled({
  label,
  className = '',
  children,
}: {
  label: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <label className={`flex min-w-0 flex-col gap-1 ${className}`}>
      <span className="text-[11px] font-medium text-ink-muted">{label}</span>
      {children}
    </label>
  );
}

/** The company details, each change stored at once. `compact` is the narrow form of the first-run wizard. */
export function CompanyKitEditor({ compact = false }: { compact?: boolean }) {
  const [kit, setKit] = useState<CompanyKit | null>(null);

  useEffect(() => {
    let live = true;
    void loadKit().then((loaded) => {
      if (live) setKit(loaded);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!kit) return null;

  const change = (patch: Partial<CompanyKit>) => {
    const next = { ...kit, ...patch };
    setKit(next);
    void saveKit(next);
  };
  const setLicense = (index: number, value: string) =>
    change({ licenseNumbers: kit.licenseNumbers.map((entry, i) => (i === index ? value : entry)) });

  return (
    <div className={`flex flex-col ${compact ? 'max-w-[520px] gap-2' : 'gap-3'}`} data-company-kit>
      <Labelled label="Company name">
        <input
          className={FIELD}
          value={kit.companyName}
          onChange={(event) => change({ companyName: event.target.value })}
        />
      </Labelled>
      <div className="flex gap-3">
        <Labelled label="Address" className="flex-1">
          <input
            className={FIELD}
            value={kit.companyAddress}
            onChange={(event) => change({ companyAddress: event.target.value })}
          />
        </Labelled>
        <Labelled label="Phone" className="w-40">
          <input
            className={FIELD}
            value={kit.companyPhone}
            onChange={(event) => change({ companyPhone: event.target.value })}
          />
        </Labelled>
      </div>
      <Labelled label="Your name (annotations, reports)">
        <input
          className={FIELD}
          value={kit.authorName}
          onChange={(event) => change({ authorName: event.target.value })}
        />
      </Labelled>
      {kit.licenseNumbers.map((license, index) => (
        <div key={index} className="flex items-center gap-2">
          <input
            className={FIELD}
            placeholder="License number"
            aria-label={`License number ${index + 1}`}
            value={license}
            onChange={(event) => setLicense(index, event.target.value)}
          />
          <button
            type="button"
            title="Remove this license number"
            aria-label={`Remove license number ${index + 1}`}
            className="grid size-8 shrink-0 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink"
            onClick={() =>
              change({ licenseNumbers: kit.licenseNumbers.filter((_, i) => i !== index) })
            }
          >
            <X size={14} />
          </button>
        </div>
      ))}
      <div className="flex">
        <Button onClick={() => change({ licenseNumbers: [...kit.licenseNumbers, ''] })}>
          <Plus size={14} />
          License #
        </Button>
      </div>
    </div>
  );
}
