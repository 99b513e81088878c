// The company kit: the user's company details, read once and kept in memory
// so that code drawing notes and reports can read it without waiting.

import { loadAppData, saveAppData } from '../native';

export interface CompanyKit {
  companyName: string;
  companyAddress: string;
  companyPhone: string;
  licenseNumbers: string[];
  authorName: string;
  /** A PNG or JPEG as a data URL; absent without a logo. */
  logoDataUrl?: string;
}

export const COMPANY_KIT_KEY = 'company-kit';

export const EMPTY_KIT: CompanyKit = {
  companyName: '',
  companyAddress: '',
  companyPhone: '',
  licenseNumbers: [],
  authorName: '',
};

const TEXT_FIELDS = ['companyName', 'companyAddress', 'companyPhone', 'authorName'] as const;

/** The stored fields laid over the empty kit; a field of the wrong kind keeps its default. */
export function kitFromRecord(value: unknown): CompanyKit {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return EMPTY_KIT;
  const record = value as Record<string, unknown>;
  const kit: CompanyKit = { ...EMPTY_KIT };
  for (const key of TEXT_FIELDS) {
    const field = record[key];
    if (typeof field === 'string') kit[key] = field;
  }
  const licenses = record.licenseNumbers;
  if (Array.isArray(licenses) && licenses.every((entry) => typeof entry === 'string')) {
    kit.licenseNumbers = licenses;
  }
  if (typeof record.logoDataUrl === 'string') kit.logoDataUrl = record.logoDataUrl;
  return kit;
}

let cached: CompanyKit | null = null;

/** The stored kit; read once, then answered from memory. Never fails. */
export async function loadKit(): Promise<CompanyKit> {
  if (cached) return cached;
  const kit = kitFromRecord(await loadAppData(COMPANY_KIT_KEY));
  cached ??= kit;
  return cached;
}

/** The kit in memory, or the empty kit before it has been read. */
export function kitSync(): CompanyKit {
  return cached ?? EMPTY_KIT;
}

/** Keeps the kit in memory and writes it whole (a failed write is only logged). */
export function saveKit(kit: CompanyKit): Promise<void> {
  cached = kit;
  return saveAppData(COMPANY_KIT_KEY, kit);
}
