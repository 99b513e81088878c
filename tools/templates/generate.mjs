// Generates the built-in templates (fillable PDF forms) and their manifest into resources/templates.
// Run with `npm ci && npm run generate`; the output is byte-for-byte the same on every run, so it is committed.
//
// What the page relies on: US Letter pages; the company logo is stamped into a 34.5 pt square at x 36 with its
// bottom at y 725.1 (portrait) or 545.1 (the landscape schedules), so that square is left empty; the certificate
// gets no logo. Company details fill fields named CompanyName, CompanyAddress, CompanyPhone, CompanyLicense,
// PreparedBy, company_name, company_address and company_contact.

import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, StandardFonts, TextAlignment, rgb } from '@cantoo/pdf-lib';

const OUT_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'resources', 'templates');
const FIXED_DATE = new Date('2026-01-01T00:00:00Z');
const PORTRAIT = [612, 792];
const LANDSCAPE = [792, 612];
const MARGIN = 36;
const LOGO = 34.5;

const INK = rgb(0.12, 0.14, 0.17);
const MUTED = rgb(0.42, 0.45, 0.5);
const RULE = rgb(0.72, 0.75, 0.79);
const ACCENT = rgb(0.93, 0.45, 0.09);
const FIELD_FILL = rgb(0.965, 0.973, 0.984);

class Sheet {
  constructor(doc, fonts, size) {
    this.doc = doc;
    this.form = doc.getForm();
    this.fonts = fonts;
    this.page = doc.addPage(size);
    this.width = size[0];
    this.height = size[1];
  }

  text(text, x, y, { size = 10, bold = false, color = INK, align = 'left' } = {}) {
    const font = bold ? this.fonts.bold : this.fonts.regular;
    const width = font.widthOfTextAtSize(text, size);
    const left = align === 'right' ? x - width : align === 'center' ? x - width / 2 : x;
    this.page.drawText(text, { x: left, y, size, font, color });
  }

  label(text, x, y) {
    this.text(text.toUpperCase(), x, y, { size: 6.5, bold: true, color: MUTED });
  }

  rule(x1, y1, x2, y2, { color = RULE, thickness = 0.75 } = {}) {
    this.page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, color, thickness });
  }

  box(x, y, width, height, { color = RULE, thickness = 0.75, fill } = {}) {
    this.page.drawRectangle({ x, y, width, height, borderColor: color, borderWidth: thickness, color: fill });
  }

  field(name, x, y, width, height, { size = 10, multiline = false, align = TextAlignment.Left, border = true } = {}) {
    const field = this.form.createTextField(name);
    if (multiline) field.enableMultiline();
    field.setAlignment(align);
    field.addToPage(this.page, {
      x,
      y,
      width,
      height,
      font: this.fonts.regular,
      textColor: INK,
      backgroundColor: border ? FIELD_FILL : undefined,
      borderColor: border ? RULE : undefined,
      borderWidth: border ? 0.5 : 0,
    });
    field.setFontSize(size);
    return field;
  }

  // A labelled single-line field: the label above, the field below it.
  labelled(label, name, x, y, width, options = {}) {
    const height = options.height ?? 18;
    this.label(label, x, y + height + 3);
    return this.field(name, x, y, width, height, options);
  }

  checkbox(name, x, y, size = 10) {
    const box = this.form.createCheckBox(name);
    box.addToPage(this.page, { x, y, width: size, height: size, borderColor: MUTED, borderWidth: 0.75 });
    return box;
  }

  signature(label, x, y, width) {
    this.rule(x, y, x + width, y, { color: MUTED });
    this.label(label, x, y - 9);
  }
}

// The company header of the portrait forms: the logo square left empty, the company fields beside it, the title
// on the right and an accent rule under everything. Returns the y where the body starts.
function companyHeader(sheet, title, subtitle) {
  const top = sheet.height - MARGIN;
  const nameX = MARGIN + LOGO + 10;
  sheet.field('CompanyName', nameX, top - 17, 270, 16, { size: 12, border: false });
  sheet.field('CompanyAddress', nameX, top - 31, 270, 12, { size: 8.5, border: false });
  sheet.field('CompanyPhone', nameX, top - 44, 130, 12, { size: 8.5, border: false });
  sheet.field('CompanyLicense', nameX + 135, top - 44, 135, 12, { size: 8.5, border: false });
  sheet.text(title, sheet.width - MARGIN, top - 16, { size: 17, bold: true, align: 'right' });
  if (subtitle) sheet.text(subtitle, sheet.width - MARGIN, top - 30, { size: 8.5, color: MUTED, align: 'right' });
  sheet.rule(MARGIN, top - 54, sheet.width - MARGIN, top - 54, { color: ACCENT, thickness: 1.5 });
  return top - 54;
}

// The header of the landscape schedules, with the one-line company fields.
function scheduleHeader(sheet, title) {
  const top = sheet.height - MARGIN;
  const nameX = MARGIN + LOGO + 10;
  sheet.field('company_name', nameX, top - 17, 300, 16, { size: 12, border: false });
  sheet.field('company_address', nameX, top - 31, 300, 12, { size: 8.5, border: false });
  sheet.field('company_contact', nameX, top - 44, 300, 12, { size: 8.5, border: false });
  sheet.text(title, sheet.width - MARGIN, top - 16, { size: 17, bold: true, align: 'right' });
  sheet.rule(MARGIN, top - 54, sheet.width - MARGIN, top - 54, { color: ACCENT, thickness: 1.5 });
  return top - 54;
}

function footer(sheet, note) {
  sheet.rule(MARGIN, MARGIN + 10, sheet.width - MARGIN, MARGIN + 10);
  sheet.text(note, MARGIN, MARGIN, { size: 7, color: MUTED });
}

function dailyReport(sheet) {
  let y = companyHeader(sheet, 'Daily Field Report', 'One report per job per day');
  const right = sheet.width - MARGIN;
  const full = right - MARGIN;
  y -= 34;
  sheet.labelled('Job name', 'JobName', MARGIN, y, 300);
  sheet.labelled('Report date', 'ReportDate', MARGIN + 312, y, 110);
  sheet.labelled('Report no.', 'ReportNumber', MARGIN + 434, y, full - 434);
  y -= 34;
  sheet.labelled('Job address', 'JobAddress', MARGIN, y, 300);
  sheet.labelled('Weather', 'Weather', MARGIN + 312, y, 110);
  sheet.labelled('Temp.', 'Temperature', MARGIN + 434, y, full - 434);
  y -= 34;
  sheet.labelled('Crew on site', 'CrewCount', MARGIN, y, 96);
  sheet.labelled('Hours worked', 'HoursWorked', MARGIN + 108, y, 96);
  sheet.labelled('Visitors / inspectors', 'Visitors', MARGIN + 216, y, full - 216);
  const blocks = [
    ['Work performed today', 'WorkPerformed', 120],
    ['Materials delivered or used', 'Materials', 60],
    ['Equipment on site', 'Equipment', 44],
    ['Delays, problems, extra work', 'Delays', 60],
    ['Safety notes and incidents', 'SafetyNotes', 44],
  ];
  for (const [label, name, height] of blocks) {
    y -= height + 16;
    sheet.labelled(label, name, MARGIN, y, full, { height, multiline: true, size: 9 });
  }
  y -= 40;
  sheet.labelled('Prepared by', 'PreparedBy', MARGIN, y, 220);
  sheet.signature('Signature', MARGIN + 240, y, 180);
  sheet.labelled('Date', 'SignedDate', MARGIN + 440, y, full - 440);
  footer(sheet, 'Keep with the job file. Attach photos in a photo report or job package.');
}

function siteInspection(sheet) {
  let y = companyHeader(sheet, 'Site Inspection', 'Walk-through checklist');
  const full = sheet.width - 2 * MARGIN;
  y -= 34;
  sheet.labelled('Job name', 'JobName', MARGIN, y, 300);
  sheet.labelled('Inspection date', 'InspectionDate', MARGIN + 312, y, full - 312);
  y -= 34;
  sheet.labelled('Inspected by', 'PreparedBy', MARGIN, y, 300);
  sheet.labelled('Area / phase', 'Area', MARGIN + 312, y, full - 312);
  const items = [
    'Site access, signage and fencing in place',
    'Housekeeping: walkways clear, debris removed',
    'Fall protection at edges and openings',
    'Ladders and scaffolds inspected and tagged',
    'Electrical cords and panels protected',
    'Fire extinguishers charged and reachable',
    'PPE worn: hard hats, eye and hand protection',
    'Materials stored and stacked safely',
    'Excavations shored, sloped or barricaded',
    'Work matches current drawings and approvals',
    'Weather protection for open work',
    'Neighbouring property protected',
  ];
  y -= 30;
  const columns = { yes: MARGIN + 268, no: MARGIN + 298, na: MARGIN + 328, note: MARGIN + 356 };
  sheet.label('Item', MARGIN, y);
  sheet.label('Yes', columns.yes - 2, y);
  sheet.label('No', columns.no, y);
  sheet.label('N/A', columns.na - 2, y);
  sheet.label('Note', columns.note, y);
  y -= 6;
  items.forEach((item, i) => {
    const n = i + 1;
    y -= 24;
    sheet.rule(MARGIN, y - 4, MARGIN + full, y - 4);
    sheet.text(`${n}. ${item}`, MARGIN, y + 4, { size: 8.5 });
    sheet.checkbox(`Item${n}Yes`, columns.yes, y + 2);
    sheet.checkbox(`Item${n}No`, columns.no, y + 2);
    sheet.checkbox(`Item${n}NA`, columns.na, y + 2);
    sheet.field(`Item${n}Note`, columns.note, y - 1, MARGIN + full - columns.note, 15, { size: 8 });
  });
  y -= 84;
  sheet.labelled('Corrective actions and follow-up', 'Followup', MARGIN, y, full, {
    height: 60,
    multiline: true,
    size: 9,
  });
  y -= 36;
  sheet.signature('Inspector signature', MARGIN, y, 240);
  sheet.labelled('Next inspection', 'NextInspection', MARGIN + 312, y, full - 312);
  footer(sheet, 'Any "No" needs a corrective action with a name and a date.');
}

function punchList(sheet) {
  let y = companyHeader(sheet, 'Punch List', 'Items to finish before close-out');
  const full = sheet.width - 2 * MARGIN;
  y -= 34;
  sheet.labelled('Job name', 'JobName', MARGIN, y, 300);
  sheet.labelled('Walk-through date', 'WalkDate', MARGIN + 312, y, full - 312);
  y -= 34;
  sheet.labelled('Customer', 'Customer', MARGIN, y, 300);
  sheet.labelled('Prepared by', 'PreparedBy', MARGIN + 312, y, full - 312);
  const cols = [
    ['#', 18],
    ['Location', 110],
    ['Item to complete', 228],
    ['Responsible', 86],
    ['Due', 58],
    ['Done', 40],
  ];
  y -= 26;
  let x = MARGIN;
  for (const [title, width] of cols) {
    sheet.label(title, x + 2, y);
    x += width;
  }
  y -= 4;
  for (let row = 1; row <= 18; row++) {
    y -= 24;
    sheet.box(MARGIN, y, full, 24);
    x = MARGIN;
    sheet.text(String(row), x + 4, y + 8, { size: 8, color: MUTED });
    x += cols[0][1];
    for (const [key, width] of [
      ['Location', cols[1][1]],
      ['Item', cols[2][1]],
      ['Responsible', cols[3][1]],
      ['Due', cols[4][1]],
    ]) {
      sheet.field(`Row${row}${key}`, x + 2, y + 3, width - 4, 18, { size: 8.5, border: false });
      x += width;
    }
    sheet.checkbox(`Row${row}Done`, x + (cols[5][1] - 10) / 2, y + 7);
  }
  y -= 40;
  sheet.signature('Customer sign-off', MARGIN, y, 240);
  sheet.signature('Contractor sign-off', MARGIN + 300, y, full - 300);
  footer(sheet, "Signing confirms the items marked done were completed to the customer's satisfaction.");
}

function changeOrder(sheet) {
  let y = companyHeader(sheet, 'Change Order', 'Changes to the agreed scope, price or time');
  const full = sheet.width - 2 * MARGIN;
  y -= 34;
  sheet.labelled('Change order no.', 'ChangeOrderNumber', MARGIN, y, 110);
  sheet.labelled('Date', 'ChangeDate', MARGIN + 122, y, 110);
  sheet.labelled('Job name', 'JobName', MARGIN + 244, y, full - 244);
  y -= 34;
  sheet.labelled('Customer', 'Customer', MARGIN, y, 232);
  sheet.labelled('Job address', 'JobAddress', MARGIN + 244, y, full - 244);
  y -= 130;
  sheet.labelled('Description of the change', 'ChangeDescription', MARGIN, y, full, {
    height: 110,
    multiline: true,
    size: 9,
  });
  y -= 70;
  sheet.labelled('Reason for the change', 'ChangeReason', MARGIN, y, full, { height: 50, multiline: true, size: 9 });
  y -= 26;
  sheet.label('Price adjustment', MARGIN, y);
  const lines = [
    ['Labour', 'CostLabor'],
    ['Materials', 'CostMaterials'],
    ['Equipment', 'CostEquipment'],
    ['Subcontractors', 'CostSubcontract'],
    ['Total change to the contract price', 'CostTotal'],
  ];
  for (const [label, name] of lines) {
    y -= 22;
    const bold = name === 'CostTotal';
    sheet.text(label, MARGIN, y + 5, { size: 9, bold });
    sheet.field(name, MARGIN + full - 140, y, 140, 18, { size: 9, align: TextAlignment.Right });
  }
  y -= 34;
  sheet.labelled('Schedule impact (working days)', 'ScheduleDays', MARGIN, y, 160);
  sheet.labelled('New completion date', 'NewCompletionDate', MARGIN + 172, y, 140);
  y -= 50;
  sheet.signature('Contractor', MARGIN, y, 240);
  sheet.signature('Customer approval', MARGIN + 300, y, full - 300);
  y -= 44;
  sheet.labelled('Prepared by', 'PreparedBy', MARGIN, y, 240);
  sheet.labelled('Approval date', 'ApprovalDate', MARGIN + 300, y, full - 300);
  footer(sheet, 'Work in this change order starts only after both signatures.');
}

function completionCertificate(sheet) {
  const { width, height } = sheet;
  sheet.box(MARGIN - 12, MARGIN - 12, width - 2 * MARGIN + 24, height - 2 * MARGIN + 24, {
    color: ACCENT,
    thickness: 2,
  });
  sheet.box(MARGIN - 4, MARGIN - 4, width - 2 * MARGIN + 8, height - 2 * MARGIN + 8, { color: RULE, thickness: 0.75 });
  const mid = width / 2;
  let y = height - 120;
  sheet.text('CERTIFICATE OF', mid, y, { size: 14, bold: true, color: MUTED, align: 'center' });
  y -= 36;
  sheet.text('Completion', mid, y, { size: 34, bold: true, align: 'center' });
  y -= 18;
  sheet.rule(mid - 90, y, mid + 90, y, { color: ACCENT, thickness: 1.5 });
  y -= 36;
  sheet.text('This certifies that the work described below has been completed', mid, y, {
    size: 10.5,
    align: 'center',
  });
  y -= 14;
  sheet.text('in accordance with the agreement between the parties.', mid, y, { size: 10.5, align: 'center' });
  const left = 96;
  const inner = width - 2 * left;
  y -= 48;
  sheet.labelled('Customer', 'CustomerName', left, y, inner);
  y -= 40;
  sheet.labelled('Job address', 'JobAddress', left, y, inner);
  y -= 120;
  sheet.labelled('Work completed', 'WorkDescription', left, y, inner, { height: 96, multiline: true, size: 10 });
  y -= 40;
  sheet.labelled('Date of completion', 'CompletionDate', left, y, 180);
  sheet.labelled('Warranty', 'Warranty', left + 200, y, inner - 200);
  y -= 56;
  sheet.labelled('Contractor', 'company_name', left, y, inner, { size: 12 });
  y -= 18;
  sheet.field('company_address', left, y, inner, 14, { size: 9, border: false });
  y -= 15;
  sheet.field('company_contact', left, y, inner, 14, { size: 9, border: false });
  y -= 60;
  sheet.signature('Contractor signature', left, y, 190);
  sheet.signature('Customer signature', left + inner - 190, y, 190);
  y -= 48;
  sheet.labelled('Prepared by', 'PreparedBy', left, y, 190);
  sheet.labelled('Date signed', 'SignedDate', left + inner - 190, y, 190);
}

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

function monthlySchedule(sheet) {
  let y = scheduleHeader(sheet, 'Monthly Schedule');
  const full = sheet.width - 2 * MARGIN;
  y -= 30;
  sheet.labelled('Month', 'Month', MARGIN, y, 140);
  sheet.labelled('Year', 'Year', MARGIN + 152, y, 70);
  sheet.labelled('Job / crew', 'JobName', MARGIN + 234, y, 300);
  sheet.labelled('Prepared by', 'PreparedBy', MARGIN + 546, y, full - 546);
  y -= 14;
  const cellW = full / 7;
  const gridTop = y;
  const rows = 6;
  const cellH = (gridTop - (MARGIN + 16)) / rows;
  WEEKDAYS.forEach((day, c) => sheet.label(day, MARGIN + c * cellW + 3, gridTop - 9));
  const top = gridTop - 13;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < 7; c++) {
      const n = r * 7 + c + 1;
      const x = MARGIN + c * cellW;
      const cellY = top - (r + 1) * (cellH - 2.2);
      const h = cellH - 2.2;
      sheet.box(x, cellY, cellW, h);
      sheet.field(`Day${n}`, x + 2, cellY + h - 13, 20, 11, { size: 8, border: false });
      sheet.field(`Day${n}Notes`, x + 2, cellY + 2, cellW - 4, h - 16, { size: 7, multiline: true, border: false });
    }
  }
}

function lookahead(sheet) {
  let y = scheduleHeader(sheet, 'Three-Week Lookahead');
  const full = sheet.width - 2 * MARGIN;
  y -= 30;
  sheet.labelled('Job name', 'JobName', MARGIN, y, 300);
  sheet.labelled('Week starting', 'WeekStarting', MARGIN + 312, y, 120);
  sheet.labelled('Prepared by', 'PreparedBy', MARGIN + 444, y, full - 444);
  const activityW = 190;
  const tradeW = 90;
  const notesW = 130;
  const dayW = (full - activityW - tradeW - notesW) / 15;
  y -= 16;
  const daysX = MARGIN + activityW + tradeW;
  for (let week = 0; week < 3; week++) {
    sheet.label(`Week ${week + 1}`, daysX + week * 5 * dayW + 2, y);
    sheet.field(`Week${week + 1}Date`, daysX + week * 5 * dayW + 36, y - 3, 5 * dayW - 40, 11, {
      size: 7,
      border: false,
    });
  }
  y -= 12;
  sheet.label('Activity', MARGIN + 2, y);
  sheet.label('Trade / crew', MARGIN + activityW + 2, y);
  for (let d = 0; d < 15; d++) sheet.label('MTWTF'[d % 5], daysX + d * dayW + dayW / 2 - 2, y);
  sheet.label('Notes', daysX + 15 * dayW + 2, y);
  y -= 4;
  const rowH = 22;
  const rows = Math.floor((y - (MARGIN + 16)) / rowH);
  for (let r = 1; r <= rows; r++) {
    y -= rowH;
    sheet.box(MARGIN, y, full, rowH);
    sheet.field(`Activity${r}`, MARGIN + 2, y + 2, activityW - 4, rowH - 4, { size: 8.5, border: false });
    sheet.field(`Trade${r}`, MARGIN + activityW + 2, y + 2, tradeW - 4, rowH - 4, { size: 8.5, border: false });
    for (let d = 0; d < 15; d++) {
      const x = daysX + d * dayW;
      if (d % 5 === 0) sheet.rule(x, y, x, y + rowH, { color: MUTED });
      sheet.checkbox(`Activity${r}Day${d + 1}`, x + (dayW - 9) / 2, y + (rowH - 9) / 2, 9);
    }
    sheet.rule(daysX + 15 * dayW, y, daysX + 15 * dayW, y + rowH, { color: MUTED });
    sheet.field(`Activity${r}Notes`, daysX + 15 * dayW + 2, y + 2, notesW - 4, rowH - 4, { size: 8, border: false });
  }
}

const TEMPLATES = [
  {
    file: 'daily-report.pdf',
    name: 'Daily Field Report',
    category: 'Field Reports',
    size: PORTRAIT,
    draw: dailyReport,
  },
  {
    file: 'site-inspection.pdf',
    name: 'Site Inspection',
    category: 'Field Reports',
    size: PORTRAIT,
    draw: siteInspection,
  },
  { file: 'punch-list.pdf', name: 'Punch List', category: 'Field Reports', size: PORTRAIT, draw: punchList },
  {
    file: 'change-order.pdf',
    name: 'Change Order',
    category: 'Contracts & Changes',
    size: PORTRAIT,
    draw: changeOrder,
  },
  {
    file: 'completion-cert.pdf',
    name: 'Certificate of Completion',
    category: 'Contracts & Changes',
    size: PORTRAIT,
    draw: completionCertificate,
  },
  {
    file: 'monthly-schedule.pdf',
    name: 'Monthly Schedule',
    category: 'Scheduling',
    size: LANDSCAPE,
    draw: monthlySchedule,
  },
  { file: 'lookahead.pdf', name: 'Three-Week Lookahead', category: 'Scheduling', size: LANDSCAPE, draw: lookahead },
];

async function build(template) {
  const doc = await PDFDocument.create({ updateMetadata: false });
  doc.setTitle(template.name);
  doc.setProducer('Korvenast template generator');
  doc.setCreator('Korvenast');
  doc.setCreationDate(FIXED_DATE);
  doc.setModificationDate(FIXED_DATE);
  const fonts = {
    regular: await doc.embedFont(StandardFonts.Helvetica),
    bold: await doc.embedFont(StandardFonts.HelveticaBold),
  };
  template.draw(new Sheet(doc, fonts, template.size));
  return doc.save({ useObjectStreams: false });
}

await mkdir(OUT_DIR, { recursive: true });
for (const template of TEMPLATES) {
  await writeFile(join(OUT_DIR, template.file), await build(template));
}
const manifest = TEMPLATES.map(({ file, name, category }) => ({ file, name, category }));
await writeFile(join(OUT_DIR, 'manifest.json'), JSON.stringify(manifest, null, 2) + '\n');
console.log(`wrote ${TEMPLATES.length} templates to ${OUT_DIR}`);
