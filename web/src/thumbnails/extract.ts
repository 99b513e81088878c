import { errorText } from '../document/names';
import { openPdfBytes } from '../document/open';
import { extractPagesBytes } from '../document/pages/pageOps';
import { useAppStore } from '../stores/appStore';

/** "Plans.PDF" gives "Plans (pages).pdf"; a tab that has closed gives "document (pages).pdf". */
export function extractedName(tabName: string | undefined): string {
  const base = tabName === undefined ? 'document' : tabName.replace(/\.pdf$/i, '');
  return `${base} (pages).pdf`;
}

/** The pages as a new unsaved tab; a failure is told, not swallowed. */
export async function extractToNewTab(tabId: string, pages: readonly number[]): Promise<void> {
  const app = useAppStore.getState;
  try {
    const bytes = await extractPagesBytes(tabId, pages);
    const name = extractedName(app().tabs.find((tab) => tab.id === tabId)?.name);
    await openPdfBytes(bytes, name);
  } catch (error) {
    console.error('Extract failed', error);
    app().showToast(`Could not extract pages: ${errorText(error)}`);
  }
}
