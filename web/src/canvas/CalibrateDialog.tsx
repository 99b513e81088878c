// Gives a page its scale: the real length of the reference line just drawn
// (or of the page's scale line being changed), written as the page's one
// scale markup.

import { Ruler } from 'lucide-react';
import { useState } from 'react';
import { newAnnotId, type LengthUnit } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import type { CalibrateRequest } from '../stores/types';
import { Dialog } from '../ui/Dialog';
import { calibrationProblem, readLength } from './calibration';

const REFERENCES: readonly { label: string; feet: number }[] = [
  { label: 'Sedan', feet: 15.5 },
  { label: 'Pickup truck', feet: 19.5 },
  { label: 'Semi + trailer', feet: 70 },
  { label: 'Parking stall ↔', feet: 9 },
  { label: 'Highway lane ↔', feet: 12 },
  { label: 'Shipping cont.', feet: 40 },
];

// Each request gets a form of its own, so a new request starts afresh.
const requestKeys = new WeakMap<CalibrateRequest, number>();
let nextKey = 0;

export function CalibrateDialog() {
  const request = useAppStore((state) => state.calibrate);
  if (!request) return null;
  if (!requestKeys.has(request)) requestKeys.set(request, nextKey++);
  return <CalibrateForm key={requestKeys.get(request)} request={request} />;
}

function CalibrateForm({ request }: { request: CalibrateRequest }) {
  const [text, setText] = useState(request.realLength ? String(request.realLength) : '');
  const [unit, setUnit] = useState<LengthUnit>(request.unit ?? 'ft');
  const problem = calibrationProblem(text, unit, request.line);
  const valid = problem === null && text.trim() !== '';
  const close = () => useAppStore.getState().closeCalibrate();

  const apply = () => {
    const length = readLength(text);
    if (!valid || length === null) return;
    const store = useAnnotStore.getState();
    const { tabId, page, line, annotId } = request;
    const old = (store.annots[tabId] ?? []).filter((a) => a.page === page && a.type === 'scale');
    for (const scale of old) store.deleteAnnot(tabId, scale.id);
    const [x1, y1, x2, y2] = line;
    store.addAnnot(
      tabId,
      {
        id: annotId ?? newAnnotId(),
        page,
        color: '#3b82f6',
        opacity: 1,
        type: 'scale',
        x1,
        y1,
        x2,
        y2,
        realLength: length.value,
        unit,
      },
      old.length === 0,
    );
    useAppStore.getState().showToast('Page calibrated — measurements on this page use this scale');
    close();
  };

  const choice = (on: boolean) =>
    on ? 'border-accent bg-accent/15 text-accent' : 'border-edge hover:bg-surface-3';

  return (
    <Dialog
      title="Calibrate this page"
      icon={Ruler}
      width="sm"
      onClose={close}
      onSubmit={apply}
      footer={
        <button
          type="button"
          className="w-full rounded-md bg-accent px-4 py-2 font-semibold text-accent-ink hover:bg-accent-hover disabled:opacity-40"
          disabled={!valid}
          onClick={apply}
        >
          Set scale
        </button>
      }
    >
      <div className="calibrate-dialog flex flex-col gap-3 text-[13px]">
        <p>
          How long is the line you just drew, in the real world? No known distance on the image?
          Draw the line along a car or a parking stall and pick it below.{' '}
          <span className="text-ink-faint">
            Tip: zoom in close first — parking-stall stripes (9 ft apart) are the easiest reference
            when cars are hard to make out.
          </span>
        </p>
        <div className="grid grid-cols-3 gap-1.5">
          {REFERENCES.map(({ label, feet }) => (
            <button
              key={label}
              type="button"
              className={`rounded-md border px-1 py-1.5 text-[12px] ${choice(
                text === String(feet) && unit === 'ft',
              )}`}
              onClick={() => {
                setText(String(feet));
                setUnit('ft');
              }}
            >
              {label}
              <span className="block text-[11px] text-ink-faint">{feet} ft</span>
            </button>
          ))}
        </div>
        <div className="flex gap-1.5">
          <input
            aria-label="Real length"
            className="min-w-0 flex-1 rounded-md border border-edge bg-surface-2 px-2 py-1.5"
            placeholder="50"
            inputMode="decimal"
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
          {(['ft', 'm'] as const).map((u) => (
            <button
              key={u}
              type="button"
              aria-pressed={unit === u}
              className={`w-12 rounded-md border ${choice(unit === u)}`}
              onClick={() => setUnit(u)}
            >
              {u}
            </button>
          ))}
        </div>
        {problem ? (
          <p role="alert" className="calibrate-problem text-[12px] text-red-500">
            {problem}
          </p>
        ) : null}
        <p className="rounded-md border border-edge p-2 text-[11px] text-ink-faint">
          Measurements are estimates from image scale — verify in the field before lift planning or
          purchasing. Labels carry a “~” to make that clear, including in flattened copies.
        </p>
      </div>
    </Dialog>
  );
}
