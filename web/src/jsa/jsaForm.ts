// The job safety analysis form and its vocabulary: work types with the hazard rows each starts with, the PPE
// choices, a new form from the company kit, and the output name.

import type { CompanyKit } from '../kit/kitContents';

export type JsaRisk = 'Low' | 'Medium' | 'High';

export interface JsaHazard {
  id: string;
  task: string;
  hazard: string;
  controls: string;
  risk: JsaRisk;
}

export interface JsaEmergency {
  hospitalName: string;
  hospitalAddress: string;
  hospitalPhone: string;
  fireStation: string;
  emergencyContact: string;
  emergencyPhone: string;
  notes: string;
}

export interface JsaForm {
  projectName: string;
  jobNumber: string;
  customer: string;
  jobAddress: string;
  /** As the date field gives it: yyyy-mm-dd, or empty. */
  date: string;
  preparedBy: string;
  supervisor: string;
  companyName: string;
  companyPhone: string;
  workType: string;
  scope: string;
  weather: string;
  emergency: JsaEmergency;
  ppe: string[];
  hazards: JsaHazard[];
  signers: string[];
}

export const JSA_WORK_TYPES: readonly { key: string; label: string }[] = [
  { key: 'telecom', label: 'Telecom / low voltage' },
  { key: 'crane', label: 'Crane / lift' },
  { key: 'ladder', label: 'Ladder / access' },
  { key: 'batteries', label: 'Battery work' },
  { key: 'general', label: 'General site work' },
];

export const workTypeLabel = (key: string) =>
  JSA_WORK_TYPES.find((type) => type.key === key)?.label ?? key;

type HazardRow = Omit<JsaHazard, 'id'>;

export const JSA_HAZARD_TEMPLATES: Record<string, HazardRow[]> = {
  telecom: [
    {
      task: 'Site access and setup',
      hazard: 'Vehicle traffic, uneven walking surfaces, active customer site',
      controls:
        'Use cones where needed, maintain situational awareness, keep walkways clear, follow site access rules.',
      risk: 'Medium',
    },
    {
      task: 'Equipment handling',
      hazard: 'Pinch points, strains, dropped materials',
      controls:
        'Use team lift for heavy items, stage materials flat, wear gloves, keep hands clear of pinch points.',
      risk: 'Medium',
    },
    {
      task: 'Electrical/telecom work',
      hazard: 'Shock exposure, energized equipment, damaged cabling',
      controls:
        'Verify energy state, use approved tools, stop work if exposed conductors or unknown circuits are found.',
      risk: 'High',
    },
  ],
  crane: [
    {
      task: 'Crane/lift operations',
      hazard: 'Suspended loads, swing radius, overhead hazards',
      controls:
        'Establish exclusion zone, use qualified signal person, keep clear of suspended loads, verify lift plan.',
      risk: 'High',
    },
    {
      task: 'Load staging',
      hazard: 'Crush hazards, unstable material, communication failures',
      controls:
        'Confirm load path, inspect rigging, use tag lines when appropriate, maintain radio/hand signal communication.',
      risk: 'High',
    },
  ],
  ladder: [
    {
      task: 'Ladder work',
      hazard: 'Falls, unstable ladder, overreaching',
      controls:
        'Inspect ladder, maintain three points of contact, set on stable surface, do not stand on top steps.',
      risk: 'High',
    },
  ],
  batteries: [
    {
      task: 'Battery removal/handling',
      hazard: 'Heavy lifting, acid exposure, short circuit, spill',
      controls:
        'Wear eye/hand protection, cover terminals, use proper lifting technique, keep spill kit available.',
      risk: 'High',
    },
  ],
  general: [
    {
      task: 'General work area',
      hazard: 'Slips, trips, poor housekeeping',
      controls:
        'Keep work area clean, route cords safely, mark hazards, stop work when conditions change.',
      risk: 'Medium',
    },
  ],
};

export function hazardRowsFor(workType: string): JsaHazard[] {
  const rows = JSA_HAZARD_TEMPLATES[workType] ?? JSA_HAZARD_TEMPLATES.general!;
  return rows.map((row) => ({ ...row, id: crypto.randomUUID() }));
}

export const newJsaHazard = (): JsaHazard => ({
  id: crypto.randomUUID(),
  task: '',
  hazard: '',
  controls: '',
  risk: 'Medium',
});

export const DEFAULT_JSA_PPE = [
  'Hard hat',
  'Safety glasses',
  'High-vis vest',
  'Gloves',
  'Safety boots',
];

export const JSA_PPE_CHOICES = [
  ...DEFAULT_JSA_PPE,
  'Hearing protection',
  'Fall protection',
  'Respirator',
  'Arc flash PPE',
  'Traffic control',
];

/** The calendar day where the user is, as a date field writes it. */
export function localDateText(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function defaultJsaForm(kit: CompanyKit, now = new Date()): JsaForm {
  return {
    projectName: '',
    jobNumber: '',
    customer: '',
    jobAddress: '',
    date: localDateText(now),
    preparedBy: kit.authorName,
    supervisor: '',
    companyName: kit.companyName,
    companyPhone: kit.companyPhone,
    workType: 'telecom',
    scope: '',
    weather: '',
    emergency: {
      hospitalName: '',
      hospitalAddress: '',
      hospitalPhone: '',
      fireStation: '',
      emergencyContact: '',
      emergencyPhone: '',
      notes: '',
    },
    ppe: [...DEFAULT_JSA_PPE],
    hazards: hazardRowsFor('telecom'),
    signers: ['', '', '', ''],
  };
}

export function jsaFileName(form: Pick<JsaForm, 'jobNumber' | 'projectName'>): string {
  const base = form.jobNumber || form.projectName || 'JSA';
  const clean = base
    .trim()
    .replace(/[<>:"/\\|?*]+/g, ' ')
    .replace(/\s+/g, ' ');
  return `${clean} - JSA.pdf`;
}

/** Control items: split at line breaks, semicolons and after full stops, each without its final full stop. */
export function splitControls(controls: string): string[] {
  const items = controls
    .split(/\n|;|(?<=\.)\s+/)
    .map((piece) => piece.trim().replace(/\.$/, ''))
    .filter((piece) => piece !== '');
  return items.length > 0 ? items : [controls === '' ? ' ' : controls];
}
