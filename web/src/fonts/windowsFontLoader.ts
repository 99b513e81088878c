// The one slot for the function that reads a Windows font file's bytes; the
// application root fills it at start.

export type WindowsFontLoader = (fileName: string) => Promise<Uint8Array>;

let loader: WindowsFontLoader | null = null;

export function setWindowsFontLoader(next: WindowsFontLoader | null): void {
  loader = next;
}

export function windowsFontLoader(): WindowsFontLoader | null {
  return loader;
}
