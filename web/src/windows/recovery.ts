// A window whose page is lost with its web process (killed, out of memory, an engine fault) is started again by
// the host. The page keeps the host told which files it has open; the page that comes after asks what was lost,
// opens those files again and tells the user plainly that unsaved changes are gone.

import { openPdfPath } from '../document/open';
import { message, setOpenFiles, takePageRecovery } from '../native';
import { useAppStore } from '../stores/appStore';

export interface PageRecovery {
  cause: 'crashed' | 'memory' | 'ended';
  /** Lost again soon after the last start: the files were not opened, lest one of them ends it each time. */
  again: boolean;
  files: string[];
}

function asRecovery(value: unknown): PageRecovery | null {
  if (typeof value !== 'object' || value === null) return null;
  const { cause, again, files } = value as Record<string, unknown>;
  return {
    cause: cause === 'memory' || cause === 'crashed' ? cause : 'ended',
    again: again === true,
    files: Array.isArray(files)
      ? files.filter((file): file is string => typeof file === 'string')
      : [],
  };
}

/** What the host kept of the page before this one; null on a plain start. */
export async function takeRecovery(): Promise<PageRecovery | null> {
  try {
    return asRecovery(await takePageRecovery());
  } catch (error) {
    console.error('Could not ask whether this window was started again', error);
    return null;
  }
}

const CAUSES: Record<PageRecovery['cause'], string> = {
  crashed: 'its page stopped unexpectedly',
  memory: 'it ran out of memory',
  ended: 'its page was ended',
};

export function recoveryText({ cause, again, files }: PageRecovery): string {
  if (again) {
    return (
      `This window stopped working again (${CAUSES[cause]}) soon after it was started again, so the documents ` +
      'that were open have not been opened again: open them from their files. Changes that were not saved are lost.'
    );
  }
  const reopened =
    files.length === 0
      ? ''
      : files.length === 1
        ? ' The document that was open has been opened again from its file.'
        : ` The ${files.length} documents that were open have been opened again from their files.`;
  return `This window stopped working (${CAUSES[cause]}) and has been started again.${reopened} Changes that were not saved are lost.`;
}

/** Opens the files that were open, then says what happened. */
export async function reopenAfterLostPage(recovery: PageRecovery): Promise<void> {
  for (const path of recovery.files) await openPdfPath(path);
  void message(recoveryText(recovery), { title: 'Window started again', kind: 'warning' }).catch(
    (error: unknown) => console.error('Could not say that the window was started again', error),
  );
}

/** Keeps the host told which files this window's tabs show, from now on. */
export function reportOpenFiles(): void {
  let sent = '';
  const send = () => {
    const paths = [
      ...new Set(
        useAppStore
          .getState()
          .tabs.map((tab) => tab.path)
          .filter((path) => path !== ''),
      ),
    ];
    const key = JSON.stringify(paths);
    if (key === sent) return;
    sent = key;
    setOpenFiles(paths).catch((error: unknown) =>
      console.error('Could not tell the host the open files', error),
    );
  };
  useAppStore.subscribe(send);
  send();
}
