import { Building2, Info, Keyboard, type LucideIcon } from 'lucide-react';

export type HelpTabId = 'shortcuts' | 'company' | 'about';

export const HELP_TABS: readonly { id: HelpTabId; label: string; icon: LucideIcon }[] = [
  { id: 'shortcuts', label: 'Shortcuts', icon: Keyboard },
  { id: 'company', label: 'Company Kit', icon: Building2 },
  { id: 'about', label: 'About', icon: Info },
];

/** Display rows only: the keys themselves are handled where they act. */
export const SHORTCUTS: readonly (readonly [keys: string, description: string])[] = [
  ['Ctrl+O', 'Open PDF'],
  ['Ctrl+N', 'New blank PDF'],
  ['Ctrl+S / Ctrl+Shift+S', 'Save / Save As'],
  ['Ctrl+P', 'Print'],
  ['Ctrl+Z / Ctrl+Y', 'Undo / redo page operations'],
  ['Ctrl+W', 'Close tab'],
  ['Ctrl+Tab / Ctrl+Shift+Tab', 'Next / previous tab'],
  ['Ctrl+F', 'Find in document'],
  ['F3 / Shift+F3', 'Next / previous match'],
  ['Enter / Shift+Enter (in find)', 'Next / previous match'],
  ['Ctrl+= / Ctrl+-', 'Zoom in / out'],
  ['Ctrl+0', 'Fit page'],
  ['Ctrl+Scroll', 'Zoom at cursor'],
  ['Ctrl+B', 'Toggle thumbnail sidebar'],
  ['Ctrl+D', 'Toggle dark mode'],
  ['G', 'Toggle grid (drawing tools)'],
  ['Shift (while drawing)', 'Angle / square lock'],
  ['F1', 'Settings'],
  ['Esc', 'Disarm tool / close find / dialogs'],
];

export const OPEN_SOURCE_COMPONENTS: readonly { name: string; license: string; url: string }[] = [
  { name: 'PDF.js', license: 'Apache-2.0', url: 'https://mozilla.github.io/pdf.js/' },
  { name: 'pdf-lib', license: 'MIT', url: 'https://pdf-lib.js.org/' },
  // Page rendering for OCR here is Poppler's.
  { name: 'Poppler', license: 'GPL-2.0-or-later', url: 'https://poppler.freedesktop.org/' },
  { name: 'pdfcpu', license: 'Apache-2.0', url: 'https://pdfcpu.io/' },
  { name: 'qpdf', license: 'Apache-2.0', url: 'https://qpdf.sourceforge.io/' },
  { name: 'Tesseract OCR', license: 'Apache-2.0', url: 'https://tesseract-ocr.github.io/' },
  { name: 'Lucide icons', license: 'ISC', url: 'https://lucide.dev/' },
  { name: 'Inter typeface', license: 'OFL-1.1', url: 'https://rsms.me/inter/' },
];
