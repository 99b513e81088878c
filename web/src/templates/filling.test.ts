import { readFileSync } from 'node:fs';
import { PDFDocument, PDFTextField } from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EMPTY_KIT, type CompanyKit } from '../kit/kitContents';
import { fakeIpc } from '../native/fakeIpc';
import { RED_PNG } from '../testing/markupFixtures';
import { qpdfJson, renderGrey, TOOLS_MISSING_MESSAGE, TOOLS_PRESENT } from '../testing/pdfTools';
import type { TemplateEntry } from './library';

const TEMPLATES = '../resources/templates';

async function fillingWithKit(kit: CompanyKit) {
  vi.resetModules();
  fakeIpc((command, args) => {
    if (command === 'load_app_data') return { json: JSON.stringify(kit) };
    if (command === 'read_file_bytes') {
      const { path } = args as { path: string };
      try {
        return { bytes: new Uint8Array(readFileSync(path)) };
      } catch {
        return { error: `Failed to read ${path}: No such file or directory` };
      }
    }
    return undefined;
  });
  return { ...(await import('./filling')), ...(await import('./kitFill')) };
}

const entry = (file: string, category = 'Field Reports'): TemplateEntry => ({
  file,
  name: file,
  category,
  path: `${TEMPLATES}/${file}`,
});

const fieldValues = async (bytes: Uint8Array) =>
  Object.fromEntries(
    (await PDFDocument.load(bytes))
      .getForm()
      .getFields()
      .flatMap((field) =>
        field instanceof PDFTextField ? [[field.getName(), field.getText() ?? '']] : [],
      ),
  );

type QpdfEntry = { stream?: { dict: Record<string, unknown> } };
const images = (bytes: Uint8Array) =>
  Object.values(qpdfJson(bytes).qpdf[1] as Record<string, QpdfEntry>).filter(
    (entry) => entry.stream?.dict['/Subtype'] === '/Image',
  ).length;

describe('kitFormValues', () => {
  it.each([
    [
      'a phone and two licences',
      { companyPhone: '555-0100', licenseNumbers: ['RC-1', 'RC-2'] },
      {
        CompanyPhone: '555-0100',
        CompanyLicense: 'RC-1  ·  RC-2',
        company_contact: '555-0100  |  RC-1  |  RC-2',
      },
    ],
    [
      'only a company name and author',
      { companyName: 'Harbour', authorName: 'Sam' },
      { CompanyName: 'Harbour', company_name: 'Harbour', PreparedBy: 'Sam' },
    ],
    [
      'licences without a phone',
      { licenseNumbers: ['RC-1'] },
      { CompanyLicense: 'RC-1', company_contact: 'RC-1' },
    ],
    ['one empty licence', { licenseNumbers: [''] }, { CompanyLicense: '' }],
    ['nothing', {}, {}],
  ])('%s', async (_, fields, values) => {
    const { kitFormValues } = await fillingWithKit(EMPTY_KIT);
    expect(kitFormValues({ ...EMPTY_KIT, ...fields })).toEqual(values);
  });
});

describe.skipIf(!TOOLS_PRESENT)('a filled copy of a template', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  const kit = {
    ...EMPTY_KIT,
    companyName: 'Harbour Roofing',
    authorName: 'Sam',
    logoDataUrl: RED_PNG,
  };

  it.each([
    // file, category, logo box's centre in points from the top-left, page height
    ['daily-report.pdf', 'Field Reports', 792 - 742.35],
    ['lookahead.pdf', 'Scheduling', 612 - 562.35],
    ['monthly-schedule.pdf', 'Scheduling', 612 - 562.35],
  ])('%s gets the logo in its box and the details in its fields', async (file, category, top) => {
    const { fillTemplateCopy } = await fillingWithKit(kit);
    const original = new Uint8Array(readFileSync(`${TEMPLATES}/${file}`));
    const filled = await fillTemplateCopy(entry(file, category));
    const [x, y] = [Math.round(36 + 17.25), Math.round(top)];
    expect(renderGrey(original).at(x, y)).toBeGreaterThan(200);
    expect(renderGrey(filled).at(x, y)).toBeLessThan(120);
    // The logo fills its box and nothing beyond the white margin.
    expect(renderGrey(filled).at(x, Math.round(top - 17.25 - 3))).toBeGreaterThan(200);
    expect(images(filled)).toBe(images(original) + 1);
    expect(await fieldValues(filled)).toMatchObject({ PreparedBy: 'Sam' });
  });

  it('fills the certificate of completion without a logo', async () => {
    const { fillTemplateCopy } = await fillingWithKit(kit);
    const filled = await fillTemplateCopy(entry('completion-cert.pdf', 'Contracts & Changes'));
    expect(images(filled)).toBe(0);
    expect(await fieldValues(filled)).toMatchObject({
      company_name: 'Harbour Roofing',
      PreparedBy: 'Sam',
    });
  });

  it('gives the user’s own templates the details but never the logo', async () => {
    const { fillTemplateCopy } = await fillingWithKit(kit);
    const filled = await fillTemplateCopy(entry('daily-report.pdf', 'My Templates'));
    expect(images(filled)).toBe(0);
    expect(await fieldValues(filled)).toMatchObject({ CompanyName: 'Harbour Roofing' });
  });

  it('stamps the logo on a package’s PDF only when asked, and never on the certificate', async () => {
    const { fillPackagePdf } = await fillingWithKit(kit);
    const read = (file: string) => new Uint8Array(readFileSync(`${TEMPLATES}/${file}`));
    const cases = [
      { file: 'daily-report.pdf', logo: true, images: 1 },
      { file: 'daily-report.pdf', logo: false, images: 0 },
      { file: 'completion-cert.pdf', logo: true, images: 0 },
    ];
    for (const { file, logo, images: expected } of cases) {
      const filled = await fillPackagePdf(read(file), file, kit, { logo });
      expect(images(filled), `${file} ${logo}`).toBe(expected);
      if (file === 'daily-report.pdf') {
        expect(await fieldValues(filled)).toMatchObject({ CompanyName: 'Harbour Roofing' });
      }
    }
  });

  it('opens the copy without a logo that is not a PNG or JPEG', async () => {
    const { fillTemplateCopy } = await fillingWithKit({
      ...kit,
      logoDataUrl: 'data:image/png;base64,bm90IGEgcG5n',
    });
    const filled = await fillTemplateCopy(entry('daily-report.pdf'));
    expect(images(filled)).toBe(0);
    expect(await fieldValues(filled)).toMatchObject({ CompanyName: 'Harbour Roofing' });
  });

  it('fails with the read error for a template whose file is gone', async () => {
    const { fillTemplateCopy } = await fillingWithKit(kit);
    await expect(fillTemplateCopy(entry('gone.pdf', 'My Templates'))).rejects.toThrow(
      'No such file or directory',
    );
  });
});

it.skipIf(TOOLS_PRESENT)('skips the file checks', () => {
  console.warn(TOOLS_MISSING_MESSAGE);
});
