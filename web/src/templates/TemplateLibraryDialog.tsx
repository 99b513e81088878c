import { FilePlus2, LayoutTemplate, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { errorText } from '../document/names';
import { openPdfBytes } from '../document/open';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { fillTemplateCopy } from './filling';
import {
  addActiveDocumentToLibrary,
  deleteUserTemplate,
  listBuiltInTemplates,
  listUserTemplates,
  MY_TEMPLATES,
  type TemplateEntry,
} from './library';
import { ThumbnailImage } from './ThumbnailImage';
import { LIBRARY_THUMBNAIL_WIDTH } from './thumbnails';
import { useThumbnail } from './useThumbnail';

const toast = (text: string) => useAppStore.getState().showToast(text);

interface Section {
  title: string;
  templates: TemplateEntry[];
}

/** My Templates first, then each category in the order it first occurs in the built-in list. */
export function librarySections(user: TemplateEntry[], builtIn: TemplateEntry[]): Section[] {
  const sections: Section[] = user.length > 0 ? [{ title: MY_TEMPLATES, templates: user }] : [];
  const byCategory = new Map<string, TemplateEntry[]>();
  for (const entry of builtIn) {
    const list = byCategory.get(entry.category);
    if (list) list.push(entry);
    else byCategory.set(entry.category, [entry]);
  }
  for (const [title, templates] of byCategory) sections.push({ title, templates });
  return sections;
}

function LibraryCard({
  entry,
  disabled,
  onOpen,
  onDelete,
}: {
  entry: TemplateEntry;
  disabled: boolean;
  onOpen: () => void;
  onDelete?: () => void;
}) {
  const thumbnail = useThumbnail(entry.path, LIBRARY_THUMBNAIL_WIDTH);
  return (
    <div className="group relative w-[140px]" data-library-card={entry.file}>
      <button
        type="button"
        disabled={disabled}
        title={`Open a copy of ${entry.name}`}
        className="flex w-full flex-col gap-1.5 rounded-lg border border-edge bg-surface-1 p-2 text-left hover:border-accent disabled:opacity-60"
        onClick={onOpen}
      >
        <ThumbnailImage thumbnail={thumbnail} height={96} />
        <span className="truncate text-[12px] text-ink">{entry.name}</span>
      </button>
      {onDelete && (
        <button
          type="button"
          title="Remove from My Templates"
          aria-label={`Remove ${entry.name} from My Templates`}
          disabled={disabled}
          className="absolute top-1 right-1 hidden size-6 place-items-center rounded-md bg-surface-2 text-ink-muted shadow group-hover:grid hover:text-ink"
          onClick={onDelete}
        >
          <X size={13} />
        </button>
      )}
    </div>
  );
}

/** The built-in templates and the user's own; each opens as a filled copy in a new tab. */
export function TemplateLibraryDialog() {
  const open = useAppStore((state) => state.templatesOpen);
  return open ? <LibraryPanel /> : null;
}

function LibraryPanel() {
  const hasActiveTab = useAppStore((state) => state.activeTabId !== null);
  const [sections, setSections] = useState<Section[] | null>(null);
  const [busy, setBusy] = useState(false);
  const close = () => useAppStore.getState().setTemplatesOpen(false);

  // Bumped to read the lists again after an addition or removal.
  const [listed, setListed] = useState(0);
  const reload = () => setListed((count) => count + 1);

  useEffect(() => {
    let live = true;
    void Promise.all([listUserTemplates(), listBuiltInTemplates()]).then(([user, builtIn]) => {
      if (live) setSections(librarySections(user, builtIn));
    });
    return () => {
      live = false;
    };
  }, [listed]);

  const openEntry = async (entry: TemplateEntry) => {
    setBusy(true);
    try {
      await openPdfBytes(await fillTemplateCopy(entry), `${entry.name}.pdf`);
      close();
    } catch (error) {
      toast(`Could not open template: ${errorText(error)}`);
    } finally {
      setBusy(false);
    }
  };

  const addCurrent = async () => {
    try {
      const name = await addActiveDocumentToLibrary();
      if (name === null) return;
      reload();
      toast(`"${name}" added to My Templates`);
    } catch (error) {
      toast(`Could not add template: ${errorText(error)}`);
    }
  };

  const remove = async (file: string) => {
    await deleteUserTemplate(file);
    reload();
  };

  return (
    <Dialog
      title="Template Library"
      icon={LayoutTemplate}
      width="library"
      closeOnBackdrop={false}
      onClose={close}
      footer={
        hasActiveTab && (
          <Button onClick={() => void addCurrent()}>
            <FilePlus2 size={14} />
            Add current document to library
          </Button>
        )
      }
    >
      <div className="flex flex-col gap-5" data-template-library>
        {sections?.map((section) => (
          <section key={section.title} data-template-section={section.title}>
            <h3 className="mb-2 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">
              {section.title}
            </h3>
            <div className="flex flex-wrap gap-3">
              {section.templates.map((entry) => (
                <LibraryCard
                  key={entry.path}
                  entry={entry}
                  disabled={busy}
                  onOpen={() => void openEntry(entry)}
                  onDelete={
                    entry.category === MY_TEMPLATES ? () => void remove(entry.file) : undefined
                  }
                />
              ))}
            </div>
          </section>
        ))}
        <p className="text-[12px] leading-relaxed text-ink-muted">
          Templates always open as a copy — fill it, save it wherever the job lives. Your Company
          Kit details auto-fill where fields match.
        </p>
      </div>
    </Dialog>
  );
}
