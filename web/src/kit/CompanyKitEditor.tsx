import { Download, ImagePlus, Plus, Upload, X } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { errorText, sanitizeFileName } from '../document/names';
import { openDialog, readFileBytes, saveDialog } from '../native';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import {
  applyKitContents,
  exportKitFile,
  loadKit,
  logoDataUrl,
  previewKitFile,
  saveKit,
} from './companyKit';
import {
  checkKitContents,
  kitPreviewLines,
  type CompanyKit,
  type KitContents,
} from './kitContents';

const KIT_FILTER = [{ name: 'Company Kit', extensions: ['kvkit'] }];

const toast = (text: string) => useAppStore.getState().showToast(text);

async function chooseOnePath(title: string, filters: { name: string; extensions: string[] }[]) {
  const chosen = await openDialog({ title, multiple: false, filters });
  return typeof chosen === 'string' ? chosen : null;
}

/** A logo picked by the user, or null when cancelled or refused (with its toast). */
async function chooseLogo(): Promise<string | null> {
  try {
    const path = await chooseOnePath('Choose a logo', [
      { name: 'Image', extensions: ['png', 'jpg', 'jpeg'] },
    ]);
    if (path === null) return null;
    return logoDataUrl(await readFileBytes(path));
  } catch (error) {
    toast(`Could not load logo: ${errorText(error)}`);
    return null;
  }
}

async function exportKit(kit: CompanyKit): Promise<void> {
  try {
    const name = sanitizeFileName(kit.companyName) || 'company';
    const path = await saveDialog({
      title: 'Export Company Kit',
      defaultPath: `${name}.kvkit`,
      filters: KIT_FILTER,
    });
    if (path === null) return;
    await exportKitFile(path);
    toast('Company Kit exported — share it with every seat');
  } catch (error) {
    toast(`Export failed: ${errorText(error)}`);
  }
}

function ImportConfirmation({
  contents,
  own,
  onApply,
  onCancel,
}: {
  contents: KitContents;
  own: CompanyKit;
  onApply: () => void;
  onCancel: () => void;
}) {
  const { kit, presets, stamps } = contents;
  const nothing = [kit.state, presets.state, stamps.state].every((state) => state !== 'taken');
  return (
    <div
      className="flex flex-col gap-2 rounded-lg border border-edge bg-surface-2 p-4"
      data-kit-import
    >
      <div className="font-semibold">Import this kit?</div>
      <ul className="text-[12px] leading-relaxed text-ink-muted">
        {kitPreviewLines(contents, own).map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <div className="flex gap-2 pt-1">
        <Button tone="primary" disabled={nothing} onClick={onApply}>
          Apply kit
        </Button>
        <Button onClick={onCancel}>Cancel</Button>
      </div>
    </div>
  );
}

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
  const [preview, setPreview] = useState<KitContents | null>(null);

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

  if (preview) {
    const apply = async () => {
      await applyKitContents(preview);
      setKit(await loadKit());
      setPreview(null);
      toast('Company Kit applied');
    };
    return (
      <ImportConfirmation
        contents={preview}
        own={kit}
        onApply={() => void apply()}
        onCancel={() => setPreview(null)}
      />
    );
  }

  const change = (patch: Partial<CompanyKit>) => {
    const next = { ...kit, ...patch };
    setKit(next);
    void saveKit(next);
  };
  const pickLogo = async () => {
    const logo = await chooseLogo();
    if (logo === null) return;
    change({ logoDataUrl: logo });
    toast('Company logo saved');
  };
  const removeLogo = () => {
    // Without a logo the stored record has no such key at all.
    const rest = { ...kit };
    delete rest.logoDataUrl;
    setKit(rest);
    void saveKit(rest);
  };
  const importKit = async () => {
    try {
      const path = await chooseOnePath('Import Company Kit', KIT_FILTER);
      if (path !== null) setPreview(checkKitContents(await previewKitFile(path)));
    } catch (error) {
      toast(errorText(error));
    }
  };
  const setLicense = (index: number, value: string) =>
    change({ licenseNumbers: kit.licenseNumbers.map((entry, i) => (i === index ? value : entry)) });

  return (
    <div className={`flex flex-col ${compact ? 'max-w-[520px] gap-2' : 'gap-3'}`} data-company-kit>
      <div className="flex items-end gap-2">
        <Labelled label="Company name" className="flex-1">
          <input
            className={FIELD}
            value={kit.companyName}
            onChange={(event) => change({ companyName: event.target.value })}
          />
        </Labelled>
        <Button onClick={() => void pickLogo()}>
          {kit.logoDataUrl ? (
            <>
              <img
                src={kit.logoDataUrl}
                alt="Company logo"
                className="h-5 max-w-12 object-contain"
              />
              Replace
            </>
          ) : (
            <>
              <ImagePlus size={14} />
              Logo…
            </>
          )}
        </Button>
        {kit.logoDataUrl && <Button onClick={removeLogo}>Remove</Button>}
      </div>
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
      <div className="flex gap-2">
        <Button onClick={() => change({ licenseNumbers: [...kit.licenseNumbers, ''] })}>
          <Plus size={14} />
          License #
        </Button>
        <div className="flex-1" />
        <Button onClick={() => void importKit()}>
          <Upload size={14} />
          Import .kvkit
        </Button>
        {!compact && (
          <Button onClick={() => void exportKit(kit)}>
            <Download size={14} />
            Export
          </Button>
        )}
      </div>
    </div>
  );
}
