import { LoaderCircle, Plus, ShieldAlert, Trash2 } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { errorText } from '../document/names';
import { openPdfBytes } from '../document/open';
import { runWriter } from '../document/writer/client';
import { readBuilderFonts } from '../fonts/windowsFontLoader';
import { loadKit } from '../kit/companyKit';
import { loadAppData, saveAppData } from '../native';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import {
  defaultJsaForm,
  hazardRowsFor,
  JSA_PPE_CHOICES,
  JSA_WORK_TYPES,
  jsaFileName,
  newJsaHazard,
  type JsaEmergency,
  type JsaForm,
  type JsaHazard,
} from './jsaForm';

const JSA_KEY = 'jsa-builder';
const LABEL = 'text-[10px] font-semibold tracking-wider text-ink-muted uppercase';
const BOX = 'rounded-md border border-edge bg-surface-1 px-2 text-[13px]';
const FIELD = `${BOX} w-full`;

/** The new form with the stored one laid over it field by field; a stored field of the wrong kind is dropped. */
async function loadForm(): Promise<JsaForm> {
  const [fresh, stored] = await Promise.all([
    loadKit().then((kit) => defaultJsaForm(kit)),
    loadAppData(JSA_KEY),
  ]);
  const last = (stored as { last?: unknown } | null)?.last;
  if (typeof last !== 'object' || last === null) return fresh;
  const form: Record<string, unknown> = { ...fresh };
  for (const [key, value] of Object.entries(last)) {
    const expected = (fresh as unknown as Record<string, unknown>)[key];
    if (expected === undefined) continue;
    if (Array.isArray(expected) ? Array.isArray(value) : typeof value === typeof expected) {
      form[key] = value;
    }
  }
  return form as unknown as JsaForm;
}

// The form of the last opening stays in view while the next opening reads the stored one.
let lastShown: JsaForm | null = null;
const remember = (form: JsaForm) => {
  lastShown = form;
};

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1">
      <span className={LABEL}>{label}</span>
      {children}
    </label>
  );
}

function TextField({
  label,
  value,
  onChange,
  placeholder,
  type = 'text',
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  type?: string;
}) {
  return (
    <Field label={label}>
      <input
        type={type}
        value={value}
        placeholder={placeholder}
        aria-label={label}
        onChange={(event) => onChange(event.target.value)}
        className={`${FIELD} h-8`}
      />
    </Field>
  );
}

function TextArea({
  label,
  value,
  onChange,
  placeholder,
}: {
  label?: string;
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
}) {
  const area = (
    <textarea
      value={value}
      placeholder={placeholder}
      aria-label={label ?? placeholder}
      onChange={(event) => onChange(event.target.value)}
      className={`${FIELD} min-h-16 py-1`}
    />
  );
  return label ? <Field label={label}>{area}</Field> : area;
}

function HazardCard({
  hazard,
  number,
  onChange,
  onRemove,
}: {
  hazard: JsaHazard;
  number: number;
  onChange: (change: Partial<JsaHazard>) => void;
  onRemove: () => void;
}) {
  return (
    <li data-hazard-card className="flex flex-col gap-1.5 rounded-lg border border-edge p-2">
      <div className="flex items-center gap-1.5">
        <span className="w-5 text-[12px] font-semibold text-accent">{number}</span>
        <input
          value={hazard.task}
          placeholder="Task"
          aria-label="Task"
          onChange={(event) => onChange({ task: event.target.value })}
          className={`${BOX} h-8 min-w-0 flex-1`}
        />
        <select
          value={hazard.risk}
          aria-label="Risk"
          onChange={(event) => onChange({ risk: event.target.value as JsaHazard['risk'] })}
          className={`${BOX} h-8 w-28 shrink-0`}
        >
          {['Low', 'Medium', 'High'].map((risk) => (
            <option key={risk}>{risk}</option>
          ))}
        </select>
        <Button title="Remove hazard" onClick={onRemove}>
          <Trash2 size={14} />
        </Button>
      </div>
      <TextArea
        value={hazard.hazard}
        placeholder="Hazard"
        onChange={(value) => onChange({ hazard: value })}
      />
      <TextArea
        value={hazard.controls}
        placeholder="Controls / mitigation"
        onChange={(value) => onChange({ controls: value })}
      />
    </li>
  );
}

const EMERGENCY_FIELDS: [keyof JsaEmergency, string][] = [
  ['hospitalName', 'Nearest hospital'],
  ['hospitalAddress', 'Hospital address'],
  ['hospitalPhone', 'Hospital phone'],
  ['fireStation', 'Fire / rescue'],
  ['emergencyContact', 'Emergency contact'],
  ['emergencyPhone', 'Emergency phone'],
];

function JsaDialog() {
  const [form, setFormState] = useState<JsaForm | null>(lastShown);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void loadForm().then((loaded) => {
      if (!live) return;
      remember(loaded);
      setFormState(loaded);
    });
    return () => {
      live = false;
    };
  }, []);

  const close = () => useAppStore.getState().setJsaBuilderOpen(false);

  if (!form) {
    return (
      <Dialog icon={ShieldAlert} title="JSA Builder" width="form" onClose={close}>
        <div className="flex items-center gap-2 text-ink-muted">
          <LoaderCircle size={16} className="animate-spin" />
          Loading...
        </div>
      </Dialog>
    );
  }

  const setForm = (next: JsaForm) => {
    remember(next);
    setFormState(next);
    void saveAppData(JSA_KEY, { last: next });
  };
  const change = (patch: Partial<JsaForm>) => setForm({ ...form, ...patch });
  const changeHazard = (id: string, patch: Partial<JsaHazard>) =>
    change({
      hazards: form.hazards.map((hazard) => (hazard.id === id ? { ...hazard, ...patch } : hazard)),
    });
  const togglePpe = (item: string) =>
    change({
      ppe: form.ppe.includes(item)
        ? form.ppe.filter((entry) => entry !== item)
        : [...form.ppe, item],
    });

  const build = async () => {
    setBusy(true);
    setError(null);
    try {
      const kit = await loadKit();
      const fonts = await readBuilderFonts([form, kit]);
      const bytes = await runWriter('buildJsa', { form, kit, fonts });
      await openPdfBytes(bytes, jsaFileName(form));
      useAppStore.getState().showToast('JSA built - save or share it from the new tab');
      close();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      icon={ShieldAlert}
      width="form"
      flush
      closeOnBackdrop={false}
      onClose={close}
      title={
        <span>
          JSA Builder
          <span className="block text-[12px] font-normal text-ink-muted">
            Build a job safety analysis contractors can review, sign, and add to a packet.
          </span>
        </span>
      }
    >
      <div className="flex min-h-0 min-w-0 flex-1 flex-col">
        <div className="flex min-h-0 flex-1 gap-3 p-3">
          <div className="grid w-[310px] shrink-0 content-start gap-2 overflow-auto pr-1">
            <Field label="Work type">
              <select
                value={form.workType}
                aria-label="Work type"
                onChange={(event) =>
                  change({
                    workType: event.target.value,
                    hazards: hazardRowsFor(event.target.value),
                  })
                }
                className={`${FIELD} h-8`}
              >
                {JSA_WORK_TYPES.map((type) => (
                  <option key={type.key} value={type.key}>
                    {type.label}
                  </option>
                ))}
              </select>
            </Field>
            <TextField
              label="Project / site"
              value={form.projectName}
              onChange={(projectName) => change({ projectName })}
            />
            <TextField
              label="Job #"
              value={form.jobNumber}
              onChange={(jobNumber) => change({ jobNumber })}
            />
            <TextField
              label="Customer"
              value={form.customer}
              onChange={(customer) => change({ customer })}
            />
            <TextField
              label="Job address"
              value={form.jobAddress}
              onChange={(jobAddress) => change({ jobAddress })}
            />
            <div className="flex gap-2">
              <TextField
                label="Date"
                type="date"
                value={form.date}
                onChange={(date) => change({ date })}
              />
              <TextField
                label="Weather / temp"
                placeholder="93F, clear"
                value={form.weather}
                onChange={(weather) => change({ weather })}
              />
            </div>
            <TextField
              label="Prepared by"
              value={form.preparedBy}
              onChange={(preparedBy) => change({ preparedBy })}
            />
            <TextField
              label="Supervisor"
              value={form.supervisor}
              onChange={(supervisor) => change({ supervisor })}
            />
            <TextArea
              label="Scope of work"
              placeholder="Short description of today's work"
              value={form.scope}
              onChange={(scope) => change({ scope })}
            />
          </div>
          <div className="flex min-w-0 flex-1 flex-col gap-2">
            <div className="flex items-start gap-2">
              <div className="flex-1">
                <div className="text-[14px] font-semibold">Hazards and controls</div>
                <p className="text-[12px] text-ink-muted">
                  Start with a template, then edit it for the actual site.
                </p>
              </div>
              <Button onClick={() => change({ hazards: [...form.hazards, newJsaHazard()] })}>
                <Plus size={14} />
                Add hazard
              </Button>
            </div>
            <ol className="grid min-h-0 flex-1 content-start gap-2 overflow-auto pr-1">
              {form.hazards.map((hazard, i) => (
                <HazardCard
                  key={hazard.id}
                  hazard={hazard}
                  number={i + 1}
                  onChange={(patch) => changeHazard(hazard.id, patch)}
                  onRemove={() =>
                    change({ hazards: form.hazards.filter((entry) => entry.id !== hazard.id) })
                  }
                />
              ))}
            </ol>
          </div>
          <div className="grid w-[300px] shrink-0 content-start gap-2 overflow-auto pr-1">
            <div className="text-[14px] font-semibold">Emergency info</div>
            <p className="text-[12px] text-ink-muted">
              Future lookup can suggest nearby services. For now, keep this verified by the crew.
            </p>
            {EMERGENCY_FIELDS.map(([key, label]) => (
              <TextField
                key={key}
                label={label}
                value={form.emergency[key]}
                onChange={(value) => change({ emergency: { ...form.emergency, [key]: value } })}
              />
            ))}
            <TextArea
              placeholder="Route notes, muster point, site-specific emergency instructions"
              value={form.emergency.notes}
              onChange={(notes) => change({ emergency: { ...form.emergency, notes } })}
            />
            <div className="mt-2 text-[14px] font-semibold">PPE</div>
            <div className="flex flex-wrap gap-1">
              {JSA_PPE_CHOICES.map((item) => (
                <button
                  key={item}
                  type="button"
                  aria-pressed={form.ppe.includes(item)}
                  onClick={() => togglePpe(item)}
                  className={`rounded-full border px-2 py-0.5 text-[12px] ${
                    form.ppe.includes(item)
                      ? 'border-accent bg-accent text-accent-ink'
                      : 'border-edge hover:bg-surface-3'
                  }`}
                >
                  {item}
                </button>
              ))}
            </div>
            <div className="mt-2 text-[14px] font-semibold">Crew names</div>
            {form.signers.map((name, i) => (
              <input
                key={i}
                value={name}
                placeholder={`Crew member ${i + 1}`}
                aria-label={`Crew member ${i + 1}`}
                onChange={(event) =>
                  change({
                    signers: form.signers.map((entry, j) => (j === i ? event.target.value : entry)),
                  })
                }
                className={`${FIELD} h-8`}
              />
            ))}
            <Button onClick={() => change({ signers: [...form.signers, ''] })}>
              <Plus size={14} />
              Add signer
            </Button>
          </div>
        </div>
        {error && (
          <div
            role="alert"
            className="mx-3 rounded-md border border-red-500/50 bg-red-500/10 px-3 py-2 text-[12px] text-red-500"
          >
            {error}
          </div>
        )}
        <div className="flex items-center gap-3 border-t border-edge px-5 py-3 text-[13px]">
          <Button
            disabled={busy}
            onClick={() => void loadKit().then((kit) => setForm(defaultJsaForm(kit)))}
          >
            Reset
          </Button>
          <span data-jsa-output className="flex-1 truncate text-ink-muted">
            Output: {jsaFileName(form)}
          </span>
          <Button tone="primary" disabled={busy} onClick={() => void build()}>
            {busy && <LoaderCircle size={14} className="animate-spin" />}
            Build JSA
          </Button>
        </div>
      </div>
    </Dialog>
  );
}

/** The "JSA Builder", while the Package Builder has asked for it. */
export function JsaBuilderDialog() {
  const open = useAppStore((state) => state.jsaBuilderOpen);
  return open ? <JsaDialog /> : null;
}
