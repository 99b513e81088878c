import {
  Camera,
  Clock,
  FilePlus,
  FileText,
  FolderOpen,
  LayoutTemplate,
  Package,
} from 'lucide-react';
import { useEffect, useState } from 'react';
import { newBlankPdf, openFileDialog, openPdfPath } from '../document/open';
import { useAppStore } from '../stores/appStore';
import { listBuiltInTemplates, type TemplateEntry } from '../templates/library';
import { TemplateCard } from '../templates/TemplateCard';
import { wordmarkFor } from '../ui/theme';

const openedDay = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium' });

/** What a window shows with no document: open or start a PDF, and the recent files. */
// Filling a copy needs the PDF writer, which loads with the first card opened.
const openTemplate = (entry: TemplateEntry) =>
  import('../templates/filling').then((filling) => filling.openTemplate(entry));

export function StartPage() {
  const theme = useAppStore((state) => state.theme);
  const recents = useAppStore((state) => state.recents);
  const [templates, setTemplates] = useState<TemplateEntry[]>([]);

  useEffect(() => {
    let live = true;
    void listBuiltInTemplates().then((list) => {
      if (live) setTemplates(list);
    });
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="h-full min-w-0 flex-1 overflow-auto" data-start-page>
      <div className="mx-auto flex max-w-[72rem] flex-col gap-5 px-8 py-10">
        <section className="grid gap-8 rounded-xl border border-edge bg-surface-2 p-8 shadow-sm lg:grid-cols-[360px_1fr]">
          <div className="flex flex-col items-start gap-4">
            <img
              src={wordmarkFor(theme)}
              alt="Korvenast"
              draggable={false}
              className="h-16 w-auto"
            />
            <p className="text-sm leading-relaxed text-ink-muted">
              Open, mark up, build forms, and assemble field-ready PDF packets.
            </p>
            <div className="flex flex-wrap gap-2 pt-1">
              <button
                type="button"
                className="flex h-9 items-center gap-2 rounded-md bg-accent px-4 font-semibold text-accent-ink hover:bg-accent-hover"
                onClick={() => void openFileDialog()}
              >
                <FolderOpen size={16} />
                Open PDF...
              </button>
              <button
                type="button"
                title="Start from an empty page - build a form, write a document, or let the AI compose one"
                className="flex h-9 items-center gap-2 rounded-md border border-edge bg-surface-1 px-4 text-ink hover:bg-surface-3"
                onClick={() => void newBlankPdf()}
              >
                <FilePlus size={16} />
                New blank PDF
              </button>
              <button
                type="button"
                title="Turn job photos into a captioned, stamped PDF report"
                className="flex h-9 items-center gap-2 rounded-md border border-edge bg-surface-1 px-4 text-ink hover:bg-surface-3"
                onClick={() => useAppStore.getState().setPhotoReportOpen(true)}
              >
                <Camera size={16} />
                Photo report...
              </button>
              <button
                type="button"
                title="Put documents, templates and photos together into one branded job packet"
                className="flex h-9 items-center gap-2 rounded-md border border-edge bg-surface-1 px-4 text-ink hover:bg-surface-3"
                onClick={() => useAppStore.getState().setJobPackageOpen(true)}
              >
                <Package size={16} />
                Job package...
              </button>
            </div>
          </div>
          <button
            type="button"
            className="flex min-h-48 flex-col items-center justify-center gap-2 rounded-lg border-2 border-dashed border-edge-strong text-ink-muted transition-colors hover:border-accent hover:text-ink"
            onClick={() => void openFileDialog()}
          >
            <FolderOpen size={32} strokeWidth={1.5} />
            <span className="text-base font-semibold text-ink">Drop a PDF anywhere</span>
            <span>Or press Ctrl+O to open a file from your computer.</span>
          </button>
        </section>

        <section className="rounded-xl border border-edge bg-surface-2 p-5 shadow-sm">
          <div className="mb-3 flex items-center justify-between">
            <h2 className="flex items-center gap-2 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">
              <LayoutTemplate size={13} />
              Start from a template
            </h2>
            <button
              type="button"
              className="text-[12px] text-accent hover:underline"
              onClick={() => useAppStore.getState().setTemplatesOpen(true)}
            >
              Template Library…
            </button>
          </div>
          <div className="flex gap-3 overflow-x-auto pb-1" data-start-templates>
            {templates.map((entry) => (
              <TemplateCard key={entry.path} t={entry} onOpen={() => void openTemplate(entry)} />
            ))}
          </div>
        </section>

        {recents.length > 0 && (
          <section className="rounded-xl border border-edge bg-surface-2 p-5 shadow-sm">
            <h2 className="mb-3 flex items-center gap-2 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">
              <Clock size={13} />
              Recent files
            </h2>
            <ul className="max-h-64 overflow-auto" data-recent-files>
              {recents.map((recent) => (
                <li key={recent.path}>
                  <button
                    type="button"
                    title={recent.path}
                    className="flex w-full items-center gap-3 rounded-md px-2.5 py-2 text-left hover:bg-surface-3"
                    onClick={() => void openPdfPath(recent.path)}
                  >
                    <FileText size={15} className="shrink-0 text-ink-muted" />
                    <span className="min-w-0 flex-1 truncate text-ink">{recent.name}</span>
                    <span className="shrink-0 text-xs text-ink-faint tabular-nums">
                      {openedDay.format(recent.openedAt)}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          </section>
        )}
      </div>
    </div>
  );
}
