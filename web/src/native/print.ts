// The system print dialog.

import { invoke } from './invoke';

/**
 * Prints a PDF file through the system print dialog, every sheet in its page's orientation.
 * True once the pages went to the printer, false when the user cancelled.
 */
export function printPdfFile(path: string, title: string): Promise<boolean> {
  return invoke<boolean>('plugin:print|print_pdf', { path, title });
}
