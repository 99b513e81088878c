import { Plus, ShieldAlert, Trash2 } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { errorText } from '../document/names';
import { openPdfBytes } from '../document/open';
import { runWriter } from '../document/writer/client';
import { readBuilderFonts } from '../fonts/windowsFontLoader';
import { loadKit } from '../kit/companyKit';
import { loadAppData } from '../native';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import {
  changeJsaForm,
  JSA_KEY,
  showStoredJsaForm,
  storeJsaDraftNow,
  useJsaDraft,
} from './jsaDraft';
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

type TextKey = {
  [K in keyof JsaForm]: JsaForm[K] extends string ? K : never;
}[keyof JsaForm];

const useForm = <T,>(pick: (form: JsaForm) => T) => useJsaDraft((state) => pick(state.form!));

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1">
      <span className={LABEL}>{label}</span>
      {children}
    </label>
  );
}

function TextInput({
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

/** One of the form's own text fields, re-rendered only when its value changes. */
function FormText({
  name,
  label,
  placeholder,
  type,
  multiline = false,
}: {
  name: TextKey;
  label: string;
  placeholder?: string;
  type?: string;
  multiline?: boolean;
}) {
  const value = useForm((form) => form[name]);
  const onChange = (next: string) => changeJsaForm(() => ({ [name]: next }));
  return multiline ? (
    <TextArea label={label} placeholder={placeholder ?? ''} value={value} onChange={onChange} />
  ) : (
    <TextInput
      label={label}
      placeholder={placeholder}
      type={type}
      value={value}
      onChange={onChange}
    />
  );
}

function changeHazard(id: string, patch: Partial<JsaHazard>): void {
  changeJsaForm((form) => ({
    hazards: form.hazards.map((hazard) => (hazard.id === id ? { ...hazard, ...patch } : hazard)),
  }));
}

function HazardCard({ id, number }: { id: string; number: number }) {
  const hazard = useForm((form) => form.hazards.find((entry) => entry.id === id));
  if (!hazard) return null;
  return (
    <li data-hazard-card className="flex flex-col gap-1.5 rounded-lg border border-edge p-2">
      <div className="flex items-center gap-1.5">
        <span className="w-5 text-[12px] font-semibold text-accent">{number}</span>
        <input
          value={hazard.task}
          placeholder="Task"
          aria-label="Task"
          onChange={(event) => changeHazard(id, { task: event.target.value })}
          className={`${BOX} h-8 min-w-0 flex-1`}
        />
        <select
          value={hazard.risk}
          aria-label="Risk"
          onChange={(event) => changeHazard(id, { risk: event.target.value as JsaHazard['risk'] })}
          className={`${BOX} h-8 w-28 shrink-0`}
        >
          {['Low', 'Medium', 'High'].map((risk) => (
            <option key={risk}>{risk}</option>
          ))}
        </select>
        <Button
          title="Remove hazard"
          onClick={() =>
            changeJsaForm((form) => ({ hazards: form.hazards.filter((entry) => entry.id !== id) }))
          }
        >
          <Trash2 size={14} />
        </Button>
      </div>
      <TextArea
        value={hazard.hazard}
        placeholder="Hazard"
        onChange={(value) => changeHazard(id, { hazard: value })}
      />
      <TextArea
        value={hazard.controls}
        placeholder="Controls / mitigation"
        onChange={(value) => changeHazard(id, { controls: value })}
      />
    </li>
  );
}

function HazardList() {
  const ids = useJsaDraft(useShallow((state) => state.form!.hazards.map((hazard) => hazard.id)));
  return (
    <ol className="grid min-h-0 flex-1 content-start gap-2 overflow-auto pr-1">
      {ids.map((id, i) => (
        <HazardCard key={id} id={id} number={i + 1} />
      ))}
    </ol>
  );
}

const EMERGENCY_FIELDS: [Exclude<keyof JsaEmergency, 'notes'>, string][] = [
  ['hospitalName', 'Nearest hospital'],
  ['hospitalAddress', 'Hospital address'],
  ['hospitalPhone', 'Hospital phone'],
  ['fireStation', 'Fire / rescue'],
  ['emergencyContact', 'Emergency contact'],
  ['emergencyPhone', 'Emergency phone'],
];

function EmergencyText({ name, label }: { name: keyof JsaEmergency; label?: string }) {
  const value = useForm((form) => form.emergency[name]);
  const onChange = (next: string) =>
    changeJsaForm((form) => ({ emergency: { ...form.emergency, [name]: next } }));
  return label ? (
    <TextInput label={label} value={value} onChange={onChange} />
  ) : (
    <TextArea
      placeholder="Route notes, muster point, site-specific emergency instructions"
      value={value}
      onChange={onChange}
    />
  );
}

function WorkTypeField() {
  const workType = useForm((form) => form.workType);
  return (
    <Field label="Work type">
      <select
        value={workType}
        aria-label="Work type"
        onChange={(event) =>
          changeJsaForm(() => ({
            workType: event.target.value,
            hazards: hazardRowsFor(event.target.value),
          }))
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
  );
}

function PpeChoices() {
  const ppe = useForm((form) => form.ppe);
  const toggle = (item: string) =>
    changeJsaForm((form) => ({
      ppe: form.ppe.includes(item)
        ? form.ppe.filter((entry) => entry !== item)
        : [...form.ppe, item],
    }));
  return (
    <div className="flex flex-wrap gap-1">
      {JSA_PPE_CHOICES.map((item) => (
        <button
          key={item}
          type="button"
          aria-pressed={ppe.includes(item)}
          onClick={() => toggle(item)}
          className={`rounded-full border px-2 py-0.5 text-[12px] ${
            ppe.includes(item)
              ? 'border-accent bg-accent text-accent-ink'
              : 'border-edge hover:bg-surface-3'
          }`}
        >
          {item}
        </button>
      ))}
    </div>
  );
}

function CrewName({ index }: { index: number }) {
  const name = useForm((form) => form.signers[index] ?? '');
  return (
    <input
      value={name}
      placeholder={`Crew member ${index + 1}`}
      aria-label={`Crew member ${index + 1}`}
      onChange={(event) =>
        changeJsaForm((form) => ({
          signers: form.signers.map((entry, j) => (j === index ? event.target.value : entry)),
        }))
      }
      className={`${FIELD} h-8`}
    />
  );
}

function CrewNames() {
  const count = useForm((form) => form.signers.length);
  return (
    <>
      {Array.from({ length: count }, (_, i) => (
        <CrewName key={i} index={i} />
      ))}
    </>
  );
}

function OutputName() {
  const name = useForm(jsaFileName);
  return (
    <span data-jsa-output className="flex-1 truncate text-ink-muted">
      Output: {name}
    </span>
  );
}

function JsaDialog() {
  const loaded = useJsaDraft((state) => state.form !== null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void loadForm().then((form) => {
      if (live) showStoredJsaForm(form);
    });
    return () => {
      live = false;
      storeJsaDraftNow();
    };
  }, []);

  const close = () => useAppStore.getState().setJsaBuilderOpen(false);

  if (!loaded) {
    return (
      <Dialog icon={ShieldAlert} title="JSA Builder" width="form" onClose={close}>
        <div className="flex items-center gap-2 text-ink-muted">
          <PaintedSpinner size={16} />
          Loading...
        </div>
      </Dialog>
    );
  }

  const build = async () => {
    setBusy(true);
    setError(null);
    try {
      const form = useJsaDraft.getState().form!;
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
            <WorkTypeField />
            <FormText name="projectName" label="Project / site" />
            <FormText name="jobNumber" label="Job #" />
            <FormText name="customer" label="Customer" />
            <FormText name="jobAddress" label="Job address" />
            <div className="flex gap-2">
              <FormText name="date" label="Date" type="date" />
              <FormText name="weather" label="Weather / temp" placeholder="93F, clear" />
            </div>
            <FormText name="preparedBy" label="Prepared by" />
            <FormText name="supervisor" label="Supervisor" />
            <FormText
              name="scope"
              label="Scope of work"
              placeholder="Short description of today's work"
              multiline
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
              <Button
                onClick={() =>
                  changeJsaForm((form) => ({ hazards: [...form.hazards, newJsaHazard()] }))
                }
              >
                <Plus size={14} />
                Add hazard
              </Button>
            </div>
            <HazardList />
          </div>
          <div className="grid w-[300px] shrink-0 content-start gap-2 overflow-auto pr-1">
            <div className="text-[14px] font-semibold">Emergency info</div>
            <p className="text-[12px] text-ink-muted">
              Future lookup can suggest nearby services. For now, keep this verified by the crew.
            </p>
            {EMERGENCY_FIELDS.map(([key, label]) => (
              <EmergencyText key={key} name={key} label={label} />
            ))}
            <EmergencyText name="notes" />
            <div className="mt-2 text-[14px] font-semibold">PPE</div>
            <PpeChoices />
            <div className="mt-2 text-[14px] font-semibold">Crew names</div>
            <CrewNames />
            <Button onClick={() => changeJsaForm((form) => ({ signers: [...form.signers, ''] }))}>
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
            onClick={() => void loadKit().then((kit) => changeJsaForm(() => defaultJsaForm(kit)))}
          >
            Reset
          </Button>
          <OutputName />
          <Button tone="primary" disabled={busy} onClick={() => void build()}>
            {busy && <PaintedSpinner size={14} />}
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
