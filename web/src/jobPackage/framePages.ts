// The package's own Letter pages around its sections: the branded cover, the contents with its links, and the
// divider before each section.

import {
  PDFName,
  type PDFDocument,
  type PDFImage,
  type PDFPage,
  type PDFRef,
} from '@cantoo/pdf-lib';
import { fromBase64 } from '../encoding/base64';
import type { CompanyKit } from '../kit/kitContents';
import type { PackageMeta } from '../packages/manifest';
import { packageTypeLabel } from './items';
import {
  COLORS,
  drawFooter,
  drawRule,
  drawText,
  drawTextRight,
  drawWrapped,
  fitFontSize,
  type Fonts,
} from './pageText';

export const LETTER: [number, number] = [612, 792];

const COVER_LOGO = /^data:image\/(png|jpeg|jpg);base64,(.*)$/;

async function embedCoverLogo(doc: PDFDocument, kit: CompanyKit): Promise<PDFImage | null> {
  const match = kit.logoDataUrl ? COVER_LOGO.exec(kit.logoDataUrl) : null;
  const bytes = match ? fromBase64(match[2] ?? '') : null;
  if (!match || !bytes) return null;
  try {
    return match[1] === 'png' ? await doc.embedPng(bytes) : await doc.embedJpg(bytes);
  } catch {
    // A logo that does not embed leaves the company name in its place.
    return null;
  }
}

export async function addCoverPage(
  doc: PDFDocument,
  fonts: Fonts,
  meta: PackageMeta,
  kit: CompanyKit,
): Promise<void> {
  const page = doc.addPage(LETTER);
  page.drawRectangle({ x: 0, y: 620, width: 612, height: 172, color: COLORS.ink });
  page.drawRectangle({ x: 0, y: 616, width: 612, height: 4, color: COLORS.accent });
  const logo = await embedCoverLogo(doc, kit);
  if (logo) {
    const scale = Math.min(112 / logo.width, 42 / logo.height);
    page.drawImage(logo, { x: 54, y: 726, width: logo.width * scale, height: logo.height * scale });
  } else {
    const name = kit.companyName || 'Korvenast';
    const size = fitFontSize(name, fonts.regular, 12, 8, 300);
    drawText(page, name, 54, 734, { font: fonts.regular, size, color: COLORS.light });
  }
  const type = packageTypeLabel(meta.packageType);
  const typeSize = fitFontSize(type, fonts.bold, 34, 20, 410);
  drawText(page, type, 54, 668, { font: fonts.bold, size: typeSize, color: COLORS.white });
  const date = new Date().toLocaleDateString(undefined, {
    month: 'short',
    day: 'numeric',
    year: 'numeric',
  });
  drawTextRight(page, date, 558, 734, { font: fonts.regular, size: 12, color: COLORS.light });

  drawText(page, 'PROJECT', 54, 556, { font: fonts.bold, size: 8, color: COLORS.accent });
  const title = meta.jobName || meta.jobAddress || 'Job Package';
  let y = drawWrapped(page, title, 54, 528, 504, { font: fonts.bold, size: 30 }) - 18;
  drawRule(page, y);
  y -= 34;

  const rows = (
    [
      ['Job address', meta.jobAddress],
      ['Customer', meta.customer],
      ['Claim / job #', meta.claimNumber],
      ['Prepared by', meta.preparedBy || kit.authorName],
      ['Company', kit.companyName],
      ['Phone', kit.companyPhone],
    ] as const
  ).filter(([, value]) => value.trim() !== '');
  const panelHeight = 44 * rows.length + 24;
  page.drawRectangle({
    x: 54,
    y: Math.max(108, y - 44 * rows.length - 16),
    width: 504,
    height: panelHeight,
    color: COLORS.paper,
    borderColor: COLORS.rule,
    borderWidth: 1,
  });
  y -= 8;
  for (const [label, value] of rows) {
    drawText(page, label.toUpperCase(), 78, y, { font: fonts.bold, size: 8, color: COLORS.muted });
    y = drawWrapped(page, value, 202, y, 318, { font: fonts.regular, size: 13 }) - 19;
  }
  if (kit.companyAddress) {
    y -= 14;
    drawWrapped(page, kit.companyAddress, 54, y, 260, {
      font: fonts.regular,
      size: 9,
      color: COLORS.muted,
    });
  }
  drawFooter(page, fonts, 'Cover');
}

export interface ContentsRow {
  title: string;
  startPage: number;
}

/** Rows on one contents page: those whose link box stays above the footer. */
export const CONTENTS_ROWS_PER_PAGE = 21;

export const contentsPageCount = (sections: number) =>
  Math.max(1, Math.ceil(sections / CONTENTS_ROWS_PER_PAGE));

export interface ContentsLink {
  page: PDFPage;
  rect: [number, number, number, number];
  /** 1-based page of the package. */
  target: number;
}

/** The contents pages (as many as the rows need); answers each row's link, to be set once all pages exist. */
export function addContentsPages(
  doc: PDFDocument,
  fonts: Fonts,
  meta: PackageMeta,
  rows: readonly ContentsRow[],
): ContentsLink[] {
  const links: ContentsLink[] = [];
  const pages = contentsPageCount(rows.length);
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage(LETTER);
    drawText(page, 'Table of Contents', 54, 720, { font: fonts.bold, size: 24 });
    const subtitle = packageTypeLabel(meta.packageType) + (p > 0 ? ' (continued)' : '');
    drawText(page, subtitle, 54, 696, { font: fonts.regular, size: 10, color: COLORS.muted });
    drawRule(page, 672);
    const first = p * CONTENTS_ROWS_PER_PAGE;
    rows.slice(first, first + CONTENTS_ROWS_PER_PAGE).forEach((row, i) => {
      const y = 632 - 28 * i;
      const number = String(first + i + 1).padStart(2, '0');
      drawText(page, number, 54, y, { font: fonts.bold, size: 9, color: COLORS.accent });
      drawText(page, row.title, 86, y, { font: fonts.bold, size: 12 });
      drawTextRight(page, `p. ${row.startPage}`, 558, y, {
        font: fonts.regular,
        size: 10,
        color: COLORS.muted,
      });
      links.push({ page, rect: [54, y - 5, 558, y + 14], target: row.startPage });
    });
    drawFooter(page, fonts, p === 0 ? 'Contents' : `Contents ${p + 1}`);
  }
  return links;
}

/** Sets each contents page's annotations to its rows' links, each showing its target page whole. */
export function attachContentsLinks(doc: PDFDocument, links: readonly ContentsLink[]): void {
  const pages = doc.getPages();
  const byPage = new Map<PDFPage, PDFRef[]>();
  for (const link of links) {
    const target = pages[link.target - 1];
    if (!target) continue;
    const annot = doc.context.obj({
      Type: 'Annot',
      Subtype: 'Link',
      Rect: link.rect,
      Border: [0, 0, 0],
      Dest: [target.ref, PDFName.of('Fit')],
    });
    const refs = byPage.get(link.page) ?? [];
    refs.push(doc.context.register(annot));
    byPage.set(link.page, refs);
  }
  for (const [page, refs] of byPage) {
    page.node.set(PDFName.of('Annots'), doc.context.obj(refs));
  }
}

export function addDividerPage(doc: PDFDocument, fonts: Fonts, n: number, title: string): void {
  const page = doc.addPage(LETTER);
  page.drawRectangle({ x: 0, y: 0, width: 612, height: 792, color: COLORS.paper });
  drawText(page, `SECTION ${String(n).padStart(2, '0')}`, 54, 438, {
    font: fonts.bold,
    size: 9,
    color: COLORS.accent,
  });
  drawWrapped(page, title, 54, 404, 504, { font: fonts.bold, size: 28 });
  drawRule(page, 350);
  drawFooter(page, fonts, `Section ${n}`);
}
