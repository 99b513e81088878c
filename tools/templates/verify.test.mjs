// Checks the generated templates for what the page relies on: Letter pages (the schedules landscape), an empty
// logo square where the logo is stamped, and the company fields that template filling fills.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { PDFDocument } from '@cantoo/pdf-lib';

const DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'resources', 'templates');
const manifest = JSON.parse(await readFile(join(DIR, 'manifest.json'), 'utf8'));
const LANDSCAPE = new Set(['monthly-schedule.pdf', 'lookahead.pdf']);
const PORTRAIT_COMPANY = ['CompanyName', 'CompanyAddress', 'CompanyPhone', 'CompanyLicense', 'PreparedBy'];
const SNAKE_COMPANY = ['company_name', 'company_address', 'company_contact', 'PreparedBy'];

// Bottom-left corner of the logo square, or none for the certificate.
function logoBox(file) {
  if (file === 'completion-cert.pdf') return null;
  return LANDSCAPE.has(file) ? { x: 36, y: 545.1 } : { x: 36, y: 725.1 };
}

test('the manifest names each template once, with text fields only', () => {
  assert.ok(manifest.length >= 3);
  assert.equal(new Set(manifest.map((t) => t.file)).size, manifest.length);
  for (const t of manifest) assert.deepEqual(Object.keys(t), ['file', 'name', 'category']);
});

for (const t of manifest) {
  test(`${t.file}: page size, company fields and logo square`, async () => {
    const doc = await PDFDocument.load(await readFile(join(DIR, t.file)));
    const { width, height } = doc.getPage(0).getSize();
    assert.deepEqual([width, height], LANDSCAPE.has(t.file) ? [792, 612] : [612, 792]);
    const fields = doc.getForm().getFields();
    const names = new Set(fields.map((f) => f.getName()));
    const expected = LANDSCAPE.has(t.file) || t.file === 'completion-cert.pdf' ? SNAKE_COMPANY : PORTRAIT_COMPANY;
    for (const name of expected) assert.ok(names.has(name), `${t.file} lacks ${name}`);
    const box = logoBox(t.file);
    if (!box) return;
    for (const field of fields) {
      for (const widget of field.acroField.getWidgets()) {
        const r = widget.getRectangle();
        const overlaps = r.x < box.x + 34.5 && r.x + r.width > box.x && r.y < box.y + 34.5 && r.y + r.height > box.y;
        assert.ok(!overlaps, `${field.getName()} covers the logo square of ${t.file}`);
      }
    }
  });
}
