// The photo-report document: US Letter pages with a header and footer, holding
// 1, 2, 4 or 6 photos in a grid, each with a stamp line and up to two caption
// lines. Photos are embedded once, as the JPEGs they already are.

import { PDFDocument, rgb, type PDFPage, type PDFPageDrawTextOptions } from '@cantoo/pdf-lib';
import { embedBuilderFonts, type BuilderFonts, type TextFace } from '../fonts/embedFonts';

export interface ReportPhoto {
  /** The JPEG that the import wrote. */
  bytes: Uint8Array;
  caption: string;
  /** The date text of the import, or null. */
  takenAt: string | null;
  /** Latitude and longitude; either may be null when its fraction was broken. */
  gps: [number | null, number | null] | null;
}

export type PhotosPerPage = 1 | 2 | 4 | 6;

export interface PhotoReportSettings {
  title: string;
  address: string;
  jobNumber: string;
  company: string;
  photosPerPage: PhotosPerPage;
  stampDate: boolean;
  stampGps: boolean;
  numbering: boolean;
}

export const DEFAULT_REPORT_TITLE = 'Photo Report';

const PAGE: [number, number] = [612, 792];
const MARGIN = 40;
const RIGHT = PAGE[0] - MARGIN;
const GAP = 14;
const CELL_FOOT = 30;
const AREA_TOP = PAGE[1] - MARGIN - 56;
const AREA_BOTTOM = MARGIN + 26;
const AREA_WIDTH = RIGHT - MARGIN;
const AREA_HEIGHT = AREA_TOP - AREA_BOTTOM;

const INK = rgb(0.12, 0.14, 0.16);
const MUTED = rgb(0.45, 0.49, 0.54);
const RULE = rgb(0.78, 0.81, 0.85);

export interface Grid {
  columns: number;
  rows: number;
  cellWidth: number;
  cellHeight: number;
  boxHeight: number;
}

export function photoGrid(perPage: PhotosPerPage): Grid {
  const columns = perPage === 1 || perPage === 2 ? 1 : 2;
  const rows = perPage === 1 ? 1 : perPage === 6 ? 3 : 2;
  const cellWidth = (AREA_WIDTH - GAP * (columns - 1)) / columns;
  const cellHeight = (AREA_HEIGHT - GAP * (rows - 1)) / rows;
  return { columns, rows, cellWidth, cellHeight, boxHeight: cellHeight - CELL_FOOT };
}

/** Greedy lines of at most maxLines; a cut ends its last line with "…". */
export function wrapCaption(
  text: string,
  font: TextFace,
  size: number,
  maxWidth: number,
  maxLines: number,
): string[] {
  const words = text
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
  const width = (line: string) => font.widthOfTextAtSize(line, size);
  const lines: string[] = [];
  let line = '';
  let cut = false;
  for (let i = 0; i < words.length; i++) {
    const word = words[i]!;
    if (line === '') {
      line = word;
    } else if (width(`${line} ${word}`) <= maxWidth) {
      line = `${line} ${word}`;
    } else {
      lines.push(line);
      if (lines.length === maxLines) {
        cut = true;
        break;
      }
      line = word;
    }
  }
  if (!cut && line !== '') lines.push(line);
  if (cut) {
    let last = lines.pop()!;
    while (width(`${last}…`) > maxWidth && last.length > 1) last = last.slice(0, -1);
    lines.push(`${last}…`);
  }
  return lines;
}

/** Both coordinates with five decimals, or null when either is missing or not finite. */
export function gpsText(gps: ReportPhoto['gps']): string | null {
  if (!gps) return null;
  const [lat, lon] = gps;
  if (typeof lat !== 'number' || typeof lon !== 'number') return null;
  if (!Number.isFinite(lat) || !Number.isFinite(lon)) return null;
  return `${lat.toFixed(5)}, ${lon.toFixed(5)}`;
}

type Fonts = BuilderFonts;

type DrawTextOptions = Omit<PDFPageDrawTextOptions, 'font'> & { font: TextFace };

function drawText(page: PDFPage, text: string, options: DrawTextOptions) {
  page.drawText(text, { ...options, font: options.font.fontFor(text) });
}

function drawRightAligned(page: PDFPage, text: string, y: number, size: number, font: TextFace) {
  drawText(page, text, {
    x: RIGHT - font.widthOfTextAtSize(text, size),
    y,
    size,
    font,
    color: MUTED,
  });
}

function drawReportFrame(
  page: PDFPage,
  fonts: Fonts,
  settings: PhotoReportSettings,
  p: number,
  n: number,
) {
  const title = settings.title === '' ? DEFAULT_REPORT_TITLE : settings.title;
  drawText(page, title, { x: MARGIN, y: 738, size: 14, font: fonts.bold, color: INK });
  const sub = [settings.address, settings.jobNumber === '' ? '' : `Job ${settings.jobNumber}`]
    .filter((part) => part !== '')
    .join('  ·  ');
  if (sub !== '')
    drawText(page, sub, { x: MARGIN, y: 722, size: 9, font: fonts.regular, color: MUTED });
  drawRightAligned(page, `Page ${p} of ${n}`, 738, 9, fonts.regular);
  page.drawLine({
    start: { x: MARGIN, y: 712 },
    end: { x: RIGHT, y: 712 },
    thickness: 0.75,
    color: RULE,
  });
  if (settings.company !== '') {
    drawText(page, settings.company, {
      x: MARGIN,
      y: 26,
      size: 8,
      font: fonts.regular,
      color: MUTED,
    });
  }
  drawRightAligned(page, `Generated ${new Date().toLocaleDateString()}`, 26, 8, fonts.regular);
}

function stampLine(
  photo: ReportPhoto,
  settings: PhotoReportSettings,
  k: number,
  total: number,
): string {
  const pieces: string[] = [];
  if (settings.numbering) pieces.push(`Photo ${k + 1} of ${total}`);
  if (settings.stampDate) pieces.push(photo.takenAt ?? 'date unknown');
  const place = settings.stampGps ? gpsText(photo.gps) : null;
  if (place !== null) pieces.push(place);
  return pieces.join('   ·   ');
}

const REPORT_STOPPED = 'Report build stopped';

const giveTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function buildPhotoReport(
  photos: readonly ReportPhoto[],
  settings: PhotoReportSettings,
  onProgress?: (placed: number, total: number) => void,
  stopped?: () => boolean,
): Promise<Uint8Array> {
  // No producer or dates: the report carries no metadata of its own.
  const doc = await PDFDocument.create({ updateMetadata: false });
  const fonts = await embedBuilderFonts(doc, [photos, settings]);
  const perPage = settings.photosPerPage;
  const grid = photoGrid(perPage);
  const total = photos.length;
  const pageCount = Math.max(1, Math.ceil(total / perPage));
  for (let p = 1; p <= pageCount; p++) {
    const page = doc.addPage(PAGE);
    drawReportFrame(page, fonts, settings, p, pageCount);
    for (let slot = 0; slot < perPage; slot++) {
      const k = (p - 1) * perPage + slot;
      const photo = photos[k];
      if (!photo) break;
      const left = MARGIN + (slot % grid.columns) * (grid.cellWidth + GAP);
      const top = AREA_TOP - Math.floor(slot / grid.columns) * (grid.cellHeight + GAP);
      const image = await doc.embedJpg(photo.bytes);
      const scale = Math.min(grid.cellWidth / image.width, grid.boxHeight / image.height);
      const width = image.width * scale;
      const height = image.height * scale;
      const rect = {
        x: left + (grid.cellWidth - width) / 2,
        y: top - grid.boxHeight + (grid.boxHeight - height) / 2,
        width,
        height,
      };
      page.drawImage(image, rect);
      page.drawRectangle({ ...rect, borderColor: RULE, borderWidth: 0.75 });
      let y = top - grid.boxHeight - 9;
      const stamp = stampLine(photo, settings, k, total);
      if (stamp !== '') {
        drawText(page, stamp, { x: left, y, size: 7.5, font: fonts.regular, color: MUTED });
        y -= 10;
      }
      for (const line of wrapCaption(photo.caption, fonts.regular, 9, grid.cellWidth, 2)) {
        drawText(page, line, { x: left, y, size: 9, font: fonts.regular, color: INK });
        y -= 11;
      }
      onProgress?.(k + 1, total);
    }
    if (stopped) {
      // A stop asked for arrives only between tasks.
      await giveTurn();
      if (stopped()) throw new Error(REPORT_STOPPED);
    }
  }
  return doc.save();
}
