import {
  ArrowDown,
  ArrowUp,
  Package,
  PanelLeftClose,
  PanelLeftOpen,
  Trash2,
} from 'lucide-react';
import { useEffect, type ReactNode } from 'react';
import type { PackageMeta } from '../packages/manifest';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import {
  addCurrentTab,
  addPdfs,
  addTemplate,
  buildPackage,
  choosePackageType,
  confirmForeignPackage,
  currentTabPdfPath,
  openBuilder,
  readActivePackage,
  savedTemplates,
} from './builderActions';
import { patchBuilder, updateDocuments, usePackageBuilder } from './builderStore';
import {
  outputName,
  PACKAGE_TYPE_DESCRIPTIONS,
  PACKAGE_TYPE_GUIDE,
  PACKAGE_TYPES,
  packageTypeLabel,
  PHOTO_LAYOUTS,
} from './items';
import { addPhotos } from './photoActions';
import { PhotoBoard } from './PhotoBoard';

const LABEL = 'text-[11px] font-semibold tracking-wide text-ink-muted uppercase';
const FIELD = 'h-8 w-full rounded-md border border-edge bg-surface-1 px-2 text-[13px]';

function Card({ children }: { children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2 rounded-lg border border-edge p-3">{children}</section>
  );
}

const DETAILS: {
  key: Exclude<keyof PackageMeta, 'packageType'>;
  label: string;
  placeholder: string;
}[] = [
  { key: 'jobName', label: 'Job / packet name', placeholder: 'Maple St. roof replacement' },
  { key: 'jobAddress', label: 'Job address', placeholder: '1200 Maple St, Springfield' },
  { key: 'customer', label: 'Customer', placeholder: 'Jordan Homeowner' },
  { key: 'claimNumber', label: 'Claim / job #', placeholder: 'CLM-2024-0192' },
  { key: 'preparedBy', label: 'Prepared by', placeholder: 'Project manager' },
];

function SetupColumn() {
  const meta = usePackageBuilder((state) => state.meta);
  const options = usePackageBuilder((state) => state.options);
  const templates = usePackageBuilder((state) => state.templates);
  const guide = PACKAGE_TYPE_GUIDE[meta.packageType];
  const setOption = (change: Partial<typeof options>) =>
    patchBuilder({ options: { ...options, ...change } });
  const saved = savedTemplates(templates);
  return (
    <div className="flex flex-col gap-3 overflow-auto p-3 text-[13px]">
      <label className="flex flex-col gap-1">
        <span className={LABEL}>Package type</span>
        <select
          value={meta.packageType}
          onChange={(event) =>
            choosePackageType(event.target.value as PackageMeta['packageType'] | 'jsa')
          }
          className={FIELD}
        >
          {PACKAGE_TYPES.map((type) => (
            <option key={type.key} value={type.key}>
              {type.label}
            </option>
          ))}
          <option value="jsa">Job Safety Analysis (opens the JSA Builder)</option>
        </select>
        <span className="text-[12px] text-ink-muted">
          {PACKAGE_TYPE_DESCRIPTIONS[meta.packageType]}
        </span>
      </label>
      <Card>
        <div className="font-semibold">{packageTypeLabel(meta.packageType)}</div>
        <div className="text-[12px] text-ink-muted">{guide.focus}</div>
        <div className="flex flex-wrap gap-1">
          {guide.sections.map((section) => (
            <span key={section} className="rounded-full bg-surface-3 px-2 py-0.5 text-[11px]">
              {section}
            </span>
          ))}
        </div>
      </Card>
      {DETAILS.map(({ key, label, placeholder }) => (
        <label key={key} className="flex flex-col gap-1">
          <span className={LABEL}>{label}</span>
          <input
            value={meta[key]}
            placeholder={placeholder}
            aria-label={label}
            onChange={(event) => patchBuilder({ meta: { ...meta, [key]: event.target.value } })}
            className={FIELD}
          />
        </label>
      ))}
      <Card>
        {(
          [
            ['includeCover', 'Branded cover page'],
            ['includeToc', 'Table of contents'],
            ['includeDividers', 'Section divider pages'],
          ] as const
        ).map(([key, label]) => (
          <label key={key} className="flex items-center gap-2">
            <input
              type="checkbox"
              checked={options[key]}
              onChange={(event) => setOption({ [key]: event.target.checked })}
              className="accent-[var(--color-accent)]"
            />
            {label}
          </label>
        ))}
      </Card>
      <Card>
        <label className="flex flex-col gap-1">
          <span className={LABEL}>Photo layout</span>
          <select
            value={options.photoLayout}
            onChange={(event) =>
              setOption({ photoLayout: event.target.value as typeof options.photoLayout })
            }
            className={FIELD}
          >
            {PHOTO_LAYOUTS.map((layout) => (
              <option key={layout.key} value={layout.key}>
                {layout.label}
              </option>
            ))}
          </select>
        </label>
        <p className="text-[12px] text-ink-muted">
          Before / after is optional. Use it only when the project needs paired photos.
        </p>
        <label className="flex flex-col gap-1">
          <span className={LABEL}>Photo page</span>
          <select
            value={options.photoPageOrientation}
            onChange={(event) =>
              setOption({ photoPageOrientation: event.target.value as 'portrait' | 'landscape' })
            }
            className={FIELD}
          >
            <option value="portrait">Portrait</option>
            <option value="landscape">Landscape</option>
          </select>
        </label>
      </Card>
      <Card>
        <div className="font-semibold">Package forms</div>
        <p className="text-[12px] text-ink-muted">
          Add your saved company templates as package sections.
        </p>
        {saved.length === 0 ? (
          <p className="text-[12px] text-ink-muted">
            Save polished forms in Template Library, then add them here.
          </p>
        ) : (
          <select
            value=""
            aria-label="My templates"
            onChange={(event) => {
              const template = saved.find((entry) => entry.path === event.target.value);
              if (template) addTemplate(template);
            }}
            className={FIELD}
          >
            <option value="">Add a saved template...</option>
            <optgroup label="My templates">
              {saved.map((template) => (
                <option key={template.path} value={template.path}>
                  {template.name}
                </option>
              ))}
            </optgroup>
          </select>
        )}
      </Card>
    </div>
  );
}

function DocumentsList() {
  const documents = usePackageBuilder((state) => state.documents);
  if (documents.length === 0) {
    return (
      <div className="grid flex-1 place-items-center text-center">
        <div className="flex flex-col items-center gap-2">
          <div className="text-[15px] font-semibold">Add packet documents</div>
          <p className="text-[13px] text-ink-muted">
            PDFs become their own sections in the final package.
          </p>
          <Button tone="primary" onClick={() => void addPdfs()}>
            Add PDFs
          </Button>
        </div>
      </div>
    );
  }
  const move = (index: number, delta: -1 | 1) =>
    updateDocuments((list) => {
      const next = [...list];
      [next[index], next[index + delta]] = [next[index + delta]!, next[index]!];
      return next;
    });
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-auto p-3">
      <div>
        <div className="text-[14px] font-semibold">Document order</div>
        <p className="text-[12px] text-ink-muted">
          These PDFs appear before the photo evidence section.
        </p>
      </div>
      <ol className="flex flex-col gap-2">
        {documents.map((doc, index) => (
          <li key={doc.id} data-document-row className="rounded-lg border border-edge p-2">
            <div className="flex items-center gap-1.5">
              <span className="w-6 text-right text-[12px] text-ink-muted">{index + 1}.</span>
              <input
                value={doc.label}
                aria-label="Section title"
                onChange={(event) =>
                  updateDocuments((list) =>
                    list.map((entry) =>
                      entry.id === doc.id ? { ...entry, label: event.target.value } : entry,
                    ),
                  )
                }
                className={`${FIELD} flex-1`}
              />
              {doc.unavailable && (
                <span className="rounded bg-red-500/20 px-1.5 text-[11px] font-semibold text-red-500">
                  Unavailable
                </span>
              )}
              {/* Kept in place while hidden, so the rows' fields line up. */}
              <Button
                title="Move up"
                className={index === 0 ? 'invisible' : ''}
                onClick={() => move(index, -1)}
              >
                <ArrowUp size={14} />
              </Button>
              <Button
                title="Move down"
                className={index === documents.length - 1 ? 'invisible' : ''}
                onClick={() => move(index, 1)}
              >
                <ArrowDown size={14} />
              </Button>
              <Button
                title="Remove"
                onClick={() =>
                  updateDocuments((list) => list.filter((entry) => entry.id !== doc.id))
                }
              >
                <Trash2 size={14} />
              </Button>
            </div>
            <div className="mt-1 pl-8 text-[11px] break-all text-ink-muted">{doc.path}</div>
          </li>
        ))}
      </ol>
    </div>
  );
}

function ForeignBanner() {
  const foreign = usePackageBuilder((state) => state.foreign);
  if (!foreign) return null;
  const { documents, photos } = foreign.restored;
  return (
    <div
      data-foreign-package
      className="m-3 flex flex-col gap-2 rounded-lg border border-amber-500/50 bg-amber-500/10 p-3 text-[13px]"
    >
      <div className="font-semibold">This package was not built on this computer.</div>
      <p className="text-[12px] text-ink-muted">
        Its contents list names {documents.length} document{documents.length === 1 ? '' : 's'} and{' '}
        {photos.length} photo{photos.length === 1 ? '' : 's'} by their paths. Nothing is read until
        you choose to re-edit it; files that cannot be used are marked unavailable.
      </p>
      <ul className="max-h-24 overflow-auto text-[11px] break-all text-ink-muted">
        {[...documents, ...photos].map((item) => (
          <li key={item.id}>{item.path}</li>
        ))}
      </ul>
      <div className="flex gap-2">
        <Button tone="primary" onClick={() => void confirmForeignPackage()}>
          Re-edit package
        </Button>
        <Button onClick={() => patchBuilder({ foreign: null })}>Keep my package</Button>
      </div>
    </div>
  );
}

function MainArea() {
  const view = usePackageBuilder((state) => state.view);
  const documents = usePackageBuilder((state) => state.documents.length);
  const photos = usePackageBuilder((state) => state.photos.length);
  const canAddTab = useAppStore((state) => currentTabPdfPath(state) !== null);
  return (
    <div className="flex min-w-0 flex-1 flex-col">
      <ForeignBanner />
      <div className="flex items-center gap-2 border-b border-edge px-3 py-2">
        <Button onClick={() => void addPdfs()}>Add PDFs</Button>
        <Button onClick={() => void addPhotos()}>Add photos</Button>
        {canAddTab && <Button onClick={addCurrentTab}>Add current tab</Button>}
        <div
          className="ml-auto flex overflow-hidden rounded-md border border-edge"
          role="group"
          aria-label="View"
        >
          {(
            [
              ['documents', `Documents ${documents}`],
              ['photos', `Photos ${photos}`],
            ] as const
          ).map(([key, label]) => (
            <button
              key={key}
              type="button"
              aria-pressed={view === key}
              onClick={() => patchBuilder({ view: key })}
              className={`h-8 px-3 text-[13px] ${view === key ? 'bg-accent text-accent-ink' : 'hover:bg-surface-3'}`}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      {view === 'documents' ? <DocumentsList /> : <PhotoBoard />}
    </div>
  );
}

function Footer() {
  const meta = usePackageBuilder((state) => state.meta);
  const building = usePackageBuilder((state) => state.building);
  const status = usePackageBuilder((state) => state.buildStatus);
  const documents = usePackageBuilder((state) => state.documents);
  const photos = usePackageBuilder((state) => state.photos);
  const items = documents.length + photos.length;
  const unavailable = [...documents, ...photos].filter((item) => item.unavailable).length;
  return (
    <div className="flex items-center gap-3 border-t border-edge px-5 py-3 text-[13px]">
      <span data-output-name className="truncate">
        Output: {outputName(meta)}
      </span>
      {unavailable > 0 && (
        <span className="text-[12px] text-red-500">
          {unavailable} unavailable item{unavailable === 1 ? ' is' : 's are'} left out
        </span>
      )}
      <div className="flex-1" />
      {building && (
        <span data-build-status className="flex items-center gap-1.5 text-[12px] text-ink-muted">
          <PaintedSpinner size={14} />
          {status}
          <Button
            className="h-6 px-2 text-[11px]"
            onClick={() => patchBuilder({ buildStopRequested: true })}
          >
            Stop
          </Button>
        </span>
      )}
      <Button
        tone="primary"
        disabled={building || items === unavailable}
        onClick={() => void buildPackage()}
      >
        {building && <PaintedSpinner size={14} />}
        Build package
      </Button>
    </div>
  );
}

function BuilderDialog() {
  const setupHidden = usePackageBuilder((state) => state.setupHidden);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const isPackage = useAppStore(
    (state) => state.tabs.find((tab) => tab.id === state.activeTabId)?.jobPackageManifest ?? false,
  );
  useEffect(() => {
    void openBuilder();
  }, []);
  useEffect(() => {
    void readActivePackage();
  }, [activeTabId, isPackage]);
  return (
    <Dialog
      icon={Package}
      width="builder"
      flush
      onClose={() => useAppStore.getState().setJobPackageOpen(false)}
      title={
        <span>
          Package Builder
          <span className="block text-[12px] font-normal text-ink-muted">
            Build branded job packets, photo packets, and JSAs.
          </span>
        </span>
      }
    >
      <div className="flex min-h-0 min-w-0 flex-1 flex-col">
        <div className="flex min-h-0 flex-1">
          <div
            className={`flex shrink-0 flex-col border-r border-edge ${setupHidden ? 'w-12' : 'w-[300px]'}`}
          >
            <Button
              className="m-2"
              title={setupHidden ? 'Show setup' : 'Hide setup'}
              onClick={() => patchBuilder({ setupHidden: !setupHidden })}
            >
              {setupHidden ? <PanelLeftOpen size={14} /> : <PanelLeftClose size={14} />}
              {!setupHidden && 'Hide setup'}
            </Button>
            {!setupHidden && <SetupColumn />}
          </div>
          <MainArea />
        </div>
        <Footer />
      </div>
    </Dialog>
  );
}

/** The "Package Builder", while the workspace asks for it; its state outlives each showing. */
export function PackageBuilderDialog() {
  const open = useAppStore((state) => state.jobPackageOpen);
  return open ? <BuilderDialog /> : null;
}
