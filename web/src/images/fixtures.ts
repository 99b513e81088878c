// Tiny pictures for tests: a 4 × 2 red PNG and a 3 × 5 blue JPEG.

const fromBase64 = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

export const PNG_4X2 = fromBase64(
  'iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAEElEQVQI12P8z4AATEhsBgAZNQED0EYliAAAAABJRU5ErkJggg==',
);

export const JPEG_3X5 = fromBase64(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAAFAAMDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAb/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAAAAAAAAAAAAAABAb/xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oADAMBAAIRAxEAPwCNAXgr/9k=',
);

/** The start of an ISO media file: its "ftyp" box with a major brand and compatible brands. */
export function isoMediaStart(major: string, compatible: readonly string[]): Uint8Array {
  const text = `ftyp${major}\0\0\0\0${compatible.join('')}`;
  const bytes = new Uint8Array(4 + text.length + 8);
  new DataView(bytes.buffer).setUint32(0, 4 + text.length);
  bytes.set(
    Array.from(text, (c) => c.charCodeAt(0)),
    4,
  );
  return bytes;
}

/** The PNG signature and a header declaring this size, all a pixel bound reads. */
export function pngHeader(width: number, height: number): Uint8Array {
  const header = new Uint8Array(33);
  header.set([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82]);
  new DataView(header.buffer).setUint32(16, width);
  new DataView(header.buffer).setUint32(20, height);
  return header;
}

/** A data URL of the bytes, of the type named. */
export const dataUrlOf = (bytes: Uint8Array, type: 'png' | 'jpeg') =>
  `data:image/${type};base64,${btoa(String.fromCharCode(...bytes))}`;
