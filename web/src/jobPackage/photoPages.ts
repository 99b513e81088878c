// The photo-evidence pages of a package: the slots of each layout, one photo in a slot with its title and
// caption, and the pages of a layout with their footers.

import type { PDFDocument, PDFImage, PDFPage } from '@cantoo/pdf-lib';
import type { PhotoLayout } from '../packages/manifest';
import { itemTitle, photoSets, photosPerPage, type PackageItem } from './items';
import { COLORS, drawFooter, drawRule, drawText, drawWrapped, type Fonts } from './pageText';

export type Orientation = 'portrait' | 'landscape';
export type Slot = [x: number, y: number, width: number, height: number];

const SLOTS: Record<'large' | 'two-up' | 'grid' | 'before-after', Record<Orientation, Slot[]>> = {
  large: { portrait: [[78, 114, 456, 566]], landscape: [[78, 86, 636, 404]] },
  'two-up': {
    portrait: [
      [78, 392, 456, 290],
      [78, 86, 456, 290],
    ],
    landscape: [
      [72, 104, 300, 362],
      [420, 104, 300, 362],
    ],
  },
  grid: {
    portrait: [
      [68, 426, 220, 244],
      [324, 426, 220, 244],
      [68, 124, 220, 244],
      [324, 124, 220, 244],
    ],
    landscape: [
      [72, 318, 288, 176],
      [432, 318, 288, 176],
      [72, 100, 288, 176],
      [432, 100, 288, 176],
    ],
  },
  'before-after': {
    portrait: [
      [68, 218, 220, 420],
      [324, 218, 220, 420],
    ],
    landscape: [
      [72, 104, 300, 362],
      [420, 104, 300, 362],
    ],
  },
};

export function photoSlots(layout: PhotoLayout, orientation: Orientation): Slot[] {
  const key =
    layout === 'large' || layout === 'grid' || layout === 'before-after' ? layout : 'two-up';
  return SLOTS[key][orientation];
}

export interface LoadedPhoto {
  item: PackageItem;
  image: PDFImage;
}

type Badge = 'BEFORE' | 'AFTER' | 'PHOTO';

export function drawPhotoSlot(
  page: PDFPage,
  fonts: Fonts,
  [x, y, width, height]: Slot,
  photo: LoadedPhoto,
  badge?: Badge,
): void {
  const box = { x, y: y + 34, width, height: Math.max(24, height - 34 - (badge ? 18 : 0)) };
  const { image } = photo;
  const scale = Math.min(box.width / image.width, box.height / image.height);
  const w = image.width * scale;
  const h = image.height * scale;
  const left = box.x + (box.width - w) / 2;
  const bottom = box.y + (box.height - h) / 2;
  page.drawRectangle({
    x: left - 1,
    y: bottom - 1,
    width: w + 2,
    height: h + 2,
    color: COLORS.paper,
    borderColor: COLORS.rule,
    borderWidth: 0.6,
  });
  page.drawImage(image, { x: left, y: bottom, width: w, height: h });
  if (badge) {
    const boxWidth = fonts.bold.widthOfTextAtSize(badge, 7) + 12;
    const corner = { x: left + 7, y: bottom + h - 19 };
    const before = badge === 'BEFORE';
    page.drawRectangle({
      ...corner,
      width: boxWidth,
      height: 14,
      color: before ? COLORS.before : COLORS.accent,
      opacity: before ? 0.72 : 0.82,
    });
    drawText(page, badge, corner.x + 6, corner.y + 4, {
      font: fonts.bold,
      size: 7,
      color: before ? COLORS.white : COLORS.ink,
      opacity: 0.95,
    });
  }
  drawText(page, itemTitle(photo.item).slice(0, 72), left, y + 18, { font: fonts.bold, size: 8 });
  const caption = photo.item.caption ?? '';
  if (caption.trim() !== '') {
    drawWrapped(page, caption, left, y + 7, Math.min(w, width), {
      font: fonts.regular,
      size: 7,
      color: COLORS.muted,
      lineHeight: 9,
    });
  }
}

export function photoPageCount(layout: PhotoLayout, photos: readonly PackageItem[]): number {
  if (photos.length === 0) return 0;
  if (layout === 'before-after') return photoSets(photos).length;
  return Math.ceil(photos.length / photosPerPage(layout));
}

/** One page's photos with their badges and its footer text. */
export interface PhotoPagePlan {
  photos: { photo: LoadedPhoto; badge?: Badge; slot: Slot }[];
  footer: string;
}

export function planPhotoPages(
  layout: PhotoLayout,
  orientation: Orientation,
  photos: readonly LoadedPhoto[],
): PhotoPagePlan[] {
  const slots = photoSlots(layout, orientation);
  if (layout !== 'before-after') {
    const perPage = photosPerPage(layout);
    const plans: PhotoPagePlan[] = [];
    for (let first = 0; first < photos.length; first += perPage) {
      const onPage = photos.slice(first, first + perPage);
      plans.push({
        photos: onPage.map((photo, i) => ({ photo, slot: slots[i]! })),
        footer: `Photos ${first + 1}-${first + onPage.length}`,
      });
    }
    return plans;
  }
  const byId = new Map(photos.map((photo) => [photo.item.id, photo]));
  const [largeSlot] = photoSlots('large', orientation);
  let placed = 0;
  let pairs = 0;
  return photoSets(photos.map((photo) => photo.item)).map((set) => {
    const loaded = set.map((item) => byId.get(item.id)!);
    const first = placed + 1;
    placed += set.length;
    if (loaded.length === 1) {
      return {
        photos: [{ photo: loaded[0]!, badge: 'PHOTO', slot: largeSlot! }],
        footer: `Photo ${first}`,
      };
    }
    const truePair = set.every((item) => item.pairId);
    if (truePair) pairs++;
    return {
      photos: loaded.map((photo, i) => ({
        photo,
        slot: slots[i]!,
        badge: truePair ? (i === 0 ? 'BEFORE' : 'AFTER') : undefined,
      })),
      footer: truePair ? `Photo pair ${pairs}` : `Photos ${first}-${first + 1}`,
    };
  });
}

export function addPhotoPage(
  doc: PDFDocument,
  fonts: Fonts,
  orientation: Orientation,
  plan: PhotoPagePlan,
): void {
  const page = doc.addPage(orientation === 'portrait' ? [612, 792] : [792, 612]);
  const height = page.getHeight();
  drawText(page, 'Photo Evidence', 54, height - 62, { font: fonts.bold, size: 18 });
  drawRule(page, height - 84);
  for (const { photo, slot, badge } of plan.photos) drawPhotoSlot(page, fonts, slot, photo, badge);
  drawFooter(page, fonts, plan.footer);
}
