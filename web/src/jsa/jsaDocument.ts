// The JSA document: a first page with the company header, job details, scope and emergency information; the
// hazard plan, six rows a page; and the PPE with the crew's signature cards.

import {
  degrees,
  PDFDocument,
  rgb,
  type Color,
  type PDFImage,
  type PDFPage,
} from '@cantoo/pdf-lib';
import { fromBase64 } from '../encoding/base64';
import type { CompanyKit } from '../kit/kitContents';
import { embedBuilderFonts, type BuilderFonts, type TextFace } from '../fonts/embedFonts';
import { splitControls, workTypeLabel, type JsaForm } from './jsaForm';

const C = {
  ink: rgb(0.09, 0.13, 0.18),
  muted: rgb(0.33, 0.39, 0.48),
  faint: rgb(0.52, 0.58, 0.66),
  border: rgb(0.84, 0.87, 0.9),
  light: rgb(0.96, 0.97, 0.98),
  accent: rgb(0.91, 0.35, 0.05),
  high: rgb(0.76, 0.18, 0.12),
  medium: rgb(0.72, 0.47, 0.12),
  low: rgb(0.1, 0.5, 0.3),
  zebra: rgb(0.985, 0.99, 0.995),
  emergency: rgb(1, 0.95, 0.94),
  white: rgb(1, 1, 1),
};

type Fonts = BuilderFonts;

interface Style {
  font: TextFace;
  size: number;
  color?: Color;
}

function text(page: PDFPage, value: string, x: number, y: number, style: Style) {
  page.drawText(value, {
    x,
    y,
    font: style.font.fontFor(value),
    size: style.size,
    color: style.color ?? C.ink,
  });
}

export function wrapJsa(value: string, font: TextFace, size: number, width: number): string[] {
  const words = value
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
  const lines: string[] = [];
  let line = '';
  for (const word of words) {
    const candidate = line === '' ? word : `${line} ${word}`;
    if (font.widthOfTextAtSize(candidate, size) <= width) {
      line = candidate;
    } else {
      if (line !== '') lines.push(line);
      line = word;
    }
  }
  if (line !== '' || lines.length === 0) lines.push(line);
  return lines;
}

/** Draws the wrapped lines; answers the y after the last. */
function wrapped(
  page: PDFPage,
  value: string,
  x: number,
  y: number,
  width: number,
  style: Style & { lineHeight?: number },
): number {
  const lineHeight = style.lineHeight ?? style.size * 1.25;
  for (const line of wrapJsa(value, style.font, style.size, width)) {
    text(page, line, x, y, style);
    y -= lineHeight;
  }
  return y;
}

const label = (page: PDFPage, fonts: Fonts, value: string, x: number, y: number, color = C.faint) =>
  text(page, value.toUpperCase(), x, y, { font: fonts.bold, size: 6.2, color });

function heading(page: PDFPage, fonts: Fonts, title: string, x: number, y: number) {
  page.drawRectangle({ x, y: y + 2, width: 15, height: 3, color: C.accent });
  text(page, title.toUpperCase(), x + 23, y, { font: fonts.bold, size: 8.5 });
}

function shrinkToFit(value: string, font: TextFace, start: number, min: number, width: number) {
  let size = start;
  while (size > min && font.widthOfTextAtSize(value, size) > width) size -= 0.5;
  return size;
}

const LOGO_URL = /^data:image\/(png|jpe?g);base64,(.*)$/i;

async function embedLogo(doc: PDFDocument, kit: CompanyKit): Promise<PDFImage | null> {
  const match = kit.logoDataUrl ? LOGO_URL.exec(kit.logoDataUrl) : null;
  const bytes = match ? fromBase64(match[2] ?? '') : null;
  if (!match || !bytes) return null;
  try {
    return match[1]!.toLowerCase().startsWith('png')
      ? await doc.embedPng(bytes)
      : await doc.embedJpg(bytes);
  } catch {
    return null;
  }
}

function box(
  page: PDFPage,
  x: number,
  y: number,
  width: number,
  height: number,
  fill: Color,
  border = 0.7,
) {
  page.drawRectangle({
    x,
    y,
    width,
    height,
    color: fill,
    borderColor: C.border,
    borderWidth: border,
  });
}

function newPage(doc: PDFDocument, fonts: Fonts): PDFPage {
  const page = doc.addPage([612, 792]);
  const style = { font: fonts.regular, size: 7.5, color: C.muted };
  text(page, 'Created with Korvenast', 36, 22, style);
  text(page, `JSA ${doc.getPageCount()}`, 538, 22, style);
  return page;
}

function firstPage(
  doc: PDFDocument,
  fonts: Fonts,
  form: JsaForm,
  kit: CompanyKit,
  logo: PDFImage | null,
) {
  const page = newPage(doc, fonts);
  const company = form.companyName || kit.companyName || 'Korvenast';
  if (logo) {
    const scale = Math.min(42 / logo.width, 42 / logo.height);
    page.drawImage(logo, { x: 36, y: 714, width: logo.width * scale, height: logo.height * scale });
  } else {
    page.drawRectangle({ x: 36, y: 714, width: 42, height: 42, color: C.ink });
    text(page, company.slice(0, 2).toUpperCase(), 46, 729, {
      font: fonts.bold,
      size: 14,
      color: C.white,
    });
  }
  text(page, company, 90, 742, {
    font: fonts.bold,
    size: shrinkToFit(company, fonts.bold, 12, 8, 250),
  });
  const phone = form.companyPhone || kit.companyPhone || 'Site safety packet';
  text(page, phone, 90, 727, { font: fonts.regular, size: 8, color: C.muted });
  text(page, 'JOB SAFETY', 392, 742, { font: fonts.bold, size: 17 });
  text(page, 'ANALYSIS', 414, 721, { font: fonts.bold, size: 17, color: C.accent });
  const date = form.date || new Date().toLocaleDateString();
  text(page, date, 450, 704, { font: fonts.regular, size: 8, color: C.muted });

  page.drawRectangle({ x: 36, y: 681, width: 540, height: 7, color: C.ink });
  for (let x = 16; x < 576; x += 22) {
    page.drawRectangle({ x, y: 681, width: 12, height: 7, color: C.accent, rotate: degrees(-28) });
  }

  const { emergency } = form;
  const grid: [string, string, number, number, number][] = [
    ['Project', form.projectName, 36, 650, 270],
    ['Job #', form.jobNumber, 306, 650, 135],
    ['Customer', form.customer, 441, 650, 135],
    ['Job address', form.jobAddress, 36, 607, 270],
    ['Prepared by', form.preparedBy, 306, 607, 135],
    ['Supervisor', form.supervisor, 441, 607, 135],
    ['Work type', workTypeLabel(form.workType), 36, 564, 135],
    ['Weather / temp', form.weather, 171, 564, 135],
    ['Emergency contact', emergency.emergencyContact, 306, 564, 135],
    ['Emergency phone', emergency.emergencyPhone, 441, 564, 135],
  ];
  for (const [name, value, x, top, width] of grid) {
    box(page, x, top - 43, width, 43, C.white);
    label(page, fonts, name, x + 9, top - 13);
    wrapped(page, value || ' ', x + 9, top - 29, width - 18, {
      font: fonts.bold,
      size: 9.2,
      lineHeight: 11,
    });
  }

  heading(page, fonts, 'Scope of Work', 36, 498);
  box(page, 36, 418, 540, 64, C.light, 0.8);
  page.drawRectangle({ x: 36, y: 418, width: 3, height: 64, color: C.accent });
  wrapped(page, form.scope || ' ', 50, 463, 512, {
    font: fonts.regular,
    size: 9.2,
    lineHeight: 12,
  });

  heading(page, fonts, 'Emergency Information', 36, 386);
  box(page, 36, 278, 540, 92, C.white, 0.8);
  page.drawRectangle({
    x: 36,
    y: 278,
    width: 82,
    height: 92,
    color: C.emergency,
    borderColor: C.high,
    borderWidth: 1,
  });
  label(page, fonts, 'Emergency', 48, 352, C.high);
  text(page, '911', 52, 322, { font: fonts.bold, size: 25, color: C.high });
  text(page, 'Verify before work', 48, 302, { font: fonts.bold, size: 7, color: C.high });
  const columns: [string, string][] = [
    ['Nearest Hospital', emergency.hospitalName],
    ['Fire / Rescue', emergency.fireStation],
    ['Site Plan Notes', emergency.notes],
  ];
  const columnWidth = 458 / 3;
  columns.forEach(([name, value], i) => {
    const x = 118 + columnWidth * i;
    page.drawLine({ start: { x, y: 370 }, end: { x, y: 278 }, thickness: 0.7, color: C.border });
    label(page, fonts, name, x + 12, 352);
    wrapped(page, value || ' ', x + 12, 336, columnWidth - 24, {
      font: fonts.bold,
      size: 8.8,
      lineHeight: 11,
    });
    if (i !== 0) return;
    let addressLines = 0;
    if (emergency.hospitalAddress) {
      const style = { font: fonts.regular, size: 7.4, color: C.muted, lineHeight: 9.5 };
      addressLines = wrapJsa(
        emergency.hospitalAddress,
        fonts.regular,
        7.4,
        columnWidth - 24,
      ).length;
      wrapped(page, emergency.hospitalAddress, x + 12, 314, columnWidth - 24, style);
    }
    if (emergency.hospitalPhone) {
      text(page, emergency.hospitalPhone, x + 12, 312 - 9.5 * addressLines, {
        font: fonts.bold,
        size: 7.4,
      });
    }
  });
}

function hazardPage(doc: PDFDocument, fonts: Fonts, intro: boolean): PDFPage {
  const page = newPage(doc, fonts);
  heading(page, fonts, 'Hazard Plan', 36, 744);
  if (intro) {
    text(page, 'Review task hazards, controls, and risk level before work starts.', 36, 728, {
      font: fonts.regular,
      size: 8.2,
      color: C.muted,
    });
  }
  page.drawRectangle({ x: 36, y: 698, width: 540, height: 24, color: C.ink });
  const white = { font: fonts.bold, size: 7, color: C.white };
  for (const [name, x] of [
    ['Task / Activity', 46],
    ['Hazard', 220],
    ['Controls', 374],
    ['Risk', 536],
  ] as const) {
    text(page, name, x, 706, white);
  }
  return page;
}

const riskColour = (risk: string) =>
  risk === 'High' ? C.high : risk === 'Medium' ? C.medium : C.low;

const ROW_HEIGHT = 94;
const TABLE_TOP = 698;
const TABLE_BOTTOM = 54;
// Below a row's last baseline: room for descenders and a margin as wide as the one above.
const ROW_FOOT = 12;

/** One line of a hazard row: its baseline's distance below the row's top, and how to draw it there. */
interface RowLine {
  offset: number;
  draw: (page: PDFPage, baseline: number) => void;
}

function columnLines(
  value: string,
  x: number,
  offset: number,
  width: number,
  style: Style & { lineHeight: number },
): RowLine[] {
  return wrapJsa(value, style.font, style.size, width).map((line, k) => ({
    offset: offset + k * style.lineHeight,
    draw: (page, baseline) => text(page, line, x, baseline, style),
  }));
}

function hazardRowLines(fonts: Fonts, hazard: JsaForm['hazards'][number]): RowLine[] {
  const lines = [
    ...columnLines(hazard.task || 'Task', 46, 16, 146, {
      font: fonts.bold,
      size: 9,
      lineHeight: 11,
    }),
    ...columnLines(hazard.hazard || ' ', 220, 16, 130, {
      font: fonts.regular,
      size: 8.1,
      color: C.muted,
      lineHeight: 10,
    }),
  ];
  let offset = 16;
  for (const item of splitControls(hazard.controls).slice(0, 5)) {
    const [first, ...more] = columnLines(item, 386, offset, 130, {
      font: fonts.regular,
      size: 7.8,
      lineHeight: 9.4,
    });
    const ticked: RowLine = {
      offset: first!.offset,
      draw: (page, baseline) => {
        page.drawRectangle({
          x: 374,
          y: baseline - 2,
          width: 5,
          height: 5,
          borderColor: C.accent,
          borderWidth: 1,
        });
        first!.draw(page, baseline);
      },
    };
    lines.push(ticked, ...more);
    offset = (more.at(-1) ?? ticked).offset + 9.4 + 2;
  }
  // Top to bottom, so that what fits on a page is a leading run.
  return lines.sort((a, b) => a.offset - b.offset);
}

function rowFrame(page: PDFPage, top: number, height: number, fill: Color) {
  box(page, 36, top - height, 540, height, fill, 0.6);
  for (const x of [210, 364, 528]) {
    page.drawLine({
      start: { x, y: top },
      end: { x, y: top - height },
      thickness: 0.5,
      color: C.border,
    });
  }
}

/**
 * The hazard rows, six of the usual height to a page. A row grows to its longest column, and a
 * row taller than what is left of the page goes on at the top of the next one.
 */
function hazardPages(doc: PDFDocument, fonts: Fonts, form: JsaForm) {
  let page = hazardPage(doc, fonts, true);
  let top = TABLE_TOP;
  form.hazards.forEach((hazard, i) => {
    const fill = i % 2 === 0 ? C.white : C.zebra;
    let lines = hazardRowLines(fonts, hazard);
    let height = Math.max(ROW_HEIGHT, Math.max(...lines.map((line) => line.offset)) + ROW_FOOT);
    let first = true;
    for (;;) {
      if (top - ROW_HEIGHT < TABLE_BOTTOM) {
        page = hazardPage(doc, fonts, false);
        top = TABLE_TOP;
      }
      const room = top - TABLE_BOTTOM;
      const here = height <= room ? lines : lines.filter((line) => line.offset + ROW_FOOT <= room);
      const part = height <= room ? height : room;
      rowFrame(page, top, part, fill);
      for (const line of here) line.draw(page, top - line.offset);
      if (first) {
        page.drawRectangle({
          x: 538,
          y: top - 26,
          width: 38,
          height: 16,
          color: riskColour(hazard.risk),
        });
        text(page, hazard.risk.toUpperCase(), 543, top - 21, {
          font: fonts.bold,
          size: 6.2,
          color: C.white,
        });
        first = false;
      }
      top -= part;
      if (here.length === lines.length) break;
      // The rest starts on the next page as a row starts: its first line 16 below the top.
      const rest = lines.slice(here.length);
      const shift = rest[0]!.offset - 16;
      lines = rest.map((line) => ({ ...line, offset: line.offset - shift }));
      height = Math.max(...lines.map((line) => line.offset)) + ROW_FOOT;
      top = TABLE_BOTTOM;
    }
  });
}

function lastPage(doc: PDFDocument, fonts: Fonts, form: JsaForm) {
  const page = newPage(doc, fonts);
  heading(page, fonts, 'Required PPE', 36, 744);
  box(page, 36, 640, 540, 86, C.white, 0.8);
  form.ppe
    .filter((item) => item.trim() !== '')
    .slice(0, 12)
    .forEach((item, c) => {
      const x = 36 + 180 * (c % 3) + 14;
      const y = 705 - 18 * Math.floor(c / 3);
      page.drawRectangle({ x, y: y - 2, width: 11, height: 11, color: C.low });
      text(page, 'X', x + 2.4, y + 0.2, { font: fonts.bold, size: 6.8, color: C.white });
      text(page, item, x + 18, y, { font: fonts.bold, size: 8.5 });
    });

  heading(page, fonts, 'Crew Acknowledgement', 36, 590);
  text(
    page,
    'By signing below, I acknowledge that I reviewed this JSA, understand the hazards and controls, and will ' +
      'stop work if conditions change.',
    36,
    572,
    { font: fonts.regular, size: 8.2, color: C.muted },
  );
  const names = form.signers.map((name) => name.trim()).filter((name) => name !== '');
  while (names.length < 3) names.push('');
  const width = 520 / 3;
  names.slice(0, 6).forEach((name, c) => {
    const x = 36 + (width + 10) * (c % 3);
    const m = 542 - 114 * Math.floor(c / 3);
    box(page, x, m - 88, width, 88, C.white, 0.8);
    page.drawRectangle({ x, y: m - 42, width, height: 42, color: C.light });
    page.drawLine({
      start: { x: x + 18, y: m - 28 },
      end: { x: x + width - 18, y: m - 28 },
      thickness: 0.8,
      color: C.border,
    });
    text(page, 'Signature', x + 18, m - 38, { font: fonts.regular, size: 6.5, color: C.faint });
    text(page, name || `Crew member ${c + 1}`, x + 12, m - 58, {
      font: fonts.bold,
      size: 8.8,
      color: name ? C.ink : C.faint,
    });
    text(page, form.companyName || 'Company / subcontractor', x + 12, m - 72, {
      font: fonts.regular,
      size: 7.2,
      color: C.muted,
    });
  });
}

export async function buildJsaPdf(form: JsaForm, kit: CompanyKit): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const fonts = await embedBuilderFonts(doc, [form, kit]);
  const logo = await embedLogo(doc, kit);
  firstPage(doc, fonts, form, kit, logo);
  hazardPages(doc, fonts, form);
  lastPage(doc, fonts, form);
  doc.setTitle(`${form.projectName || form.jobNumber || 'Job'} JSA`);
  doc.setSubject('Job Safety Analysis generated by Korvenast');
  doc.setProducer('Korvenast');
  return doc.save();
}
