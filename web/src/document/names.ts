// File names, counts and error texts as the page shows them.

/** The text after the last slash or backslash; the whole text when there is none. */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** Drops the characters a file name cannot hold: \ / : * ? " < > | */
export function sanitizeFileName(name: string): string {
  return name.replace(/[\\/:*?"<>|]/g, '');
}

/** The message of an error object, else the error's text form. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** A tab name offered as a file name: each character a file name cannot hold becomes ".". */
export function dottedFileName(name: string): string {
  return name.replace(/[\\/:*?"<>|]/g, '.');
}

/** "Plan.PDF" with "searchable" → "Plan (searchable).pdf"; "document" stands in for no name. */
export function derivedName(name: string, suffix: string): string {
  return `${(name || 'document').replace(/\.pdf$/i, '')} (${suffix}).pdf`;
}

/** A count with its noun in the right number: "1 page", "3 pages". */
export function counted(count: number, word: string, plural = `${word}s`): string {
  return `${count} ${count === 1 ? word : plural}`;
}
