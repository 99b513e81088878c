// Filling a PDF with the company kit: the logo stamped into a fixed box on page 1 (where a template leaves room
// for it) and the company details written into form fields of agreed names. Plain bytes in and out, so that it
// runs in the PDF writer worker.

import { PDFDocument, rgb } from '@cantoo/pdf-lib';
import { fromBase64 } from '../encoding/base64';
import { applyFormValues } from '../document/forms/formValues';
import type { CompanyKit } from '../kit/kitContents';

const LICENSE_SEPARATOR = '  ·  ';
const CONTACT_SEPARATOR = '  |  ';

/** The form values the kit fills; a name is set only when its value is not empty. */
export function kitFormValues(kit: CompanyKit): Record<string, string> {
  const licenses = kit.licenseNumbers.join(CONTACT_SEPARATOR);
  const contact = [kit.companyPhone, licenses]
    .filter((part) => part !== '')
    .join(CONTACT_SEPARATOR);
  const values: Record<string, string> = {
    CompanyName: kit.companyName,
    CompanyAddress: kit.companyAddress,
    CompanyPhone: kit.companyPhone,
    PreparedBy: kit.authorName,
    company_name: kit.companyName,
    company_address: kit.companyAddress,
    company_contact: contact,
  };
  const set = Object.fromEntries(Object.entries(values).filter(([, value]) => value !== ''));
  // A list of only empty entries still sets the field.
  if (kit.licenseNumbers.length > 0)
    set.CompanyLicense = kit.licenseNumbers.join(LICENSE_SEPARATOR);
  return set;
}

export interface LogoBox {
  x: number;
  y: number;
  size: number;
}

const LOGO_SIZE = 34.5;

/** Where the template leaves room for the logo, in points from page 1's lower-left corner. */
export function logoBoxFor(fileName: string): LogoBox | null {
  if (fileName === 'completion-cert.pdf') return null;
  const landscape = fileName === 'monthly-schedule.pdf' || fileName === 'lookahead.pdf';
  return { x: 36, y: landscape ? 545.1 : 725.1, size: LOGO_SIZE };
}

const LOGO_URL = /^data:image\/(png|jpe?g);base64,(.*)$/i;

/** The bytes with the kit's logo drawn into the template's logo box, or unchanged without a box or logo. */
export async function stampCompanyLogo(
  bytes: Uint8Array,
  fileName: string,
  kit: CompanyKit,
): Promise<Uint8Array> {
  const box = logoBoxFor(fileName);
  if (!kit.logoDataUrl || !box) return bytes;
  const match = LOGO_URL.exec(kit.logoDataUrl);
  if (!match) return bytes;
  const [, type = '', data = ''] = match;
  const logo = fromBase64(data);
  if (!logo) return bytes;
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  const image = type.toLowerCase() === 'png' ? await doc.embedPng(logo) : await doc.embedJpg(logo);
  const page = doc.getPage(0);
  page.drawRectangle({
    x: box.x - 1,
    y: box.y - 1,
    width: box.size + 2,
    height: box.size + 2,
    color: rgb(1, 1, 1),
    borderWidth: 0,
  });
  const scale = Math.min(box.size / image.width, box.size / image.height);
  const width = image.width * scale;
  const height = image.height * scale;
  page.drawImage(image, {
    x: box.x + (box.size - width) / 2,
    y: box.y + (box.size - height) / 2,
    width,
    height,
  });
  return doc.save();
}

/** Runs one filling step; a step that fails leaves the bytes as they were before it. */
async function tryStep(
  bytes: Uint8Array,
  label: string,
  step: (bytes: Uint8Array) => Promise<Uint8Array>,
): Promise<Uint8Array> {
  try {
    return await step(bytes);
  } catch (error) {
    console.error(`Template ${label} skipped`, error);
    return bytes;
  }
}

export async function fillWithKit(
  original: Uint8Array,
  fileName: string,
  kit: CompanyKit,
  withLogo: boolean,
): Promise<Uint8Array> {
  let bytes = original;
  if (withLogo) {
    bytes = await tryStep(bytes, 'logo', (input) => stampCompanyLogo(input, fileName, kit));
  }
  const values = kitFormValues(kit);
  if (Object.keys(values).length > 0) {
    bytes = await tryStep(bytes, 'form values', (input) => applyFormValues(input, values));
  }
  return bytes;
}

/**
 * A job package's PDF filled like a template; the logo only with `logo`, for the built-in templates, since on
 * anyone else's document the logo box covers their text. Never fails.
 */
export function fillPackagePdf(
  bytes: Uint8Array,
  fileName: string,
  kit: CompanyKit,
  { logo }: { logo: boolean },
): Promise<Uint8Array> {
  return fillWithKit(bytes, fileName, kit, logo);
}
