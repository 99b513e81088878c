import { Hash } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../document/names';
import { MARKUP_COLORS } from '../markup';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import {
  applyBatchStamp,
  BATCH_STAMP_PRESETS,
  padCounter,
  STAMP_POSITIONS,
  type StampPosition,
} from './batchStamp';

const app = () => useAppStore.getState();

/** A number field's text as a value: `fallback` when it reads as 0 or not a number. */
function numberOr(text: string, fallback: number): number {
  const value = Number(text);
  return Number.isFinite(value) && value !== 0 ? value : fallback;
}

const FIELD =
  'h-8 rounded-md border border-edge bg-surface-1 px-2 text-[13px] text-ink outline-none focus:border-accent';
const LABEL = 'flex flex-col gap-1 text-[12px] text-ink-muted';

/** The batch stamp dialog; mounted always, its choices kept between openings. */
export function BatchStampDialog() {
  const open = useAppStore((state) => state.batchStampOpen);
  const tabId = useAppStore((state) => state.activeTabId);
  const total = useDocStore((state) => (tabId ? (state.docs[tabId]?.pageSizes.length ?? 0) : 0));
  const [text, setText] = useState<string>(BATCH_STAMP_PRESETS[0].text);
  const [pages, setPages] = useState('all');
  const [position, setPosition] = useState<StampPosition>('tr');
  const [size, setSize] = useState('11');
  const [color, setColor] = useState<string>(MARKUP_COLORS[0]);
  const [bold, setBold] = useState(true);
  const [startAt, setStartAt] = useState('1');
  const [digits, setDigits] = useState('4');
  const [error, setError] = useState<string | null>(null);

  if (!open || tabId === null) return null;

  const close = () => app().setBatchStampOpen(false);
  const start = numberOr(startAt, 1);
  const pad = Number.isFinite(Number(digits)) ? Number(digits) : 0;
  const counting = text.includes('{n}');

  const stamp = () => {
    if (text.trim() === '') return;
    setError(null);
    try {
      const n = applyBatchStamp(tabId, {
        text,
        rangeExpr: pages,
        position,
        fontSize: numberOr(size, 11),
        color,
        bold,
        startAt: start,
        pad,
      });
      app().showToast(`Stamped ${n} ${n === 1 ? 'page' : 'pages'} — Ctrl+Z undoes the whole batch`);
      close();
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  return (
    <Dialog
      icon={Hash}
      title="Batch stamp & numbering"
      onClose={close}
      onSubmit={stamp}
      closeOnBackdrop={false}
      footer={
        <>
          <Button onClick={close}>Cancel</Button>
          <Button tone="primary" disabled={text.trim() === ''} onClick={stamp}>
            Stamp pages
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <div className="flex flex-wrap gap-1.5" aria-label="Presets">
          {BATCH_STAMP_PRESETS.map((preset) => (
            <button
              key={preset.label}
              type="button"
              aria-pressed={text === preset.text}
              onClick={() => setText(preset.text)}
              className={`rounded-full border px-2.5 py-0.5 text-[12px] ${
                text === preset.text
                  ? 'border-accent bg-accent/15 text-accent'
                  : 'border-edge text-ink-muted hover:bg-surface-3 hover:text-ink'
              }`}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <div className="flex flex-col gap-1">
          <input
            aria-label="Stamp text"
            value={text}
            placeholder="FOR CONSTRUCTION — {date}"
            onChange={(event) => setText(event.target.value)}
            className={`${FIELD} w-full`}
          />
          <p className="text-[11px] text-ink-faint">
            Tokens: {'{page}'} page number · {'{total}'} page count · {'{n}'} running counter ·{' '}
            {'{date}'} today
          </p>
        </div>
        <div className="grid grid-cols-2 gap-3">
          <label className={LABEL}>
            {`Pages (${total} total)`}
            <input
              value={pages}
              placeholder="all · 1-3,9-end"
              onChange={(event) => setPages(event.target.value)}
              className={FIELD}
            />
          </label>
          <label className={LABEL}>
            Position
            <select
              value={position}
              onChange={(event) => setPosition(event.target.value as StampPosition)}
              className={FIELD}
            >
              {STAMP_POSITIONS.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
        </div>
        <div className="flex items-center gap-3 text-[12px] text-ink-muted">
          <label className="flex items-center gap-1.5">
            Size
            <input
              type="number"
              min={6}
              max={36}
              value={size}
              onChange={(event) => setSize(event.target.value)}
              className={`${FIELD} w-16`}
            />
          </label>
          <label className="flex items-center gap-1.5">
            <input
              type="checkbox"
              checked={bold}
              onChange={(event) => setBold(event.target.checked)}
              className="accent-accent"
            />
            Bold
          </label>
          <div className="ml-auto flex gap-1.5" role="radiogroup" aria-label="Colour">
            {MARKUP_COLORS.map((swatch) => (
              <button
                key={swatch}
                type="button"
                role="radio"
                aria-checked={swatch === color}
                aria-label={swatch}
                onClick={() => setColor(swatch)}
                className={`size-5 rounded-full border border-black/20 ${swatch === color ? 'ring-2 ring-accent ring-offset-2 ring-offset-surface-2' : ''}`}
                style={{ background: swatch }}
              />
            ))}
          </div>
        </div>
        {counting && (
          <div className="flex items-center gap-3 text-[12px] text-ink-muted">
            <label className="flex items-center gap-1.5">
              Start at
              <input
                type="number"
                min={0}
                value={startAt}
                onChange={(event) => setStartAt(event.target.value)}
                className={`${FIELD} w-20`}
              />
            </label>
            <label className="flex items-center gap-1.5">
              Digits
              <input
                type="number"
                min={0}
                max={10}
                value={digits}
                onChange={(event) => setDigits(event.target.value)}
                className={`${FIELD} w-16`}
              />
            </label>
            <span className="text-ink-faint">{`e.g. KV-${padCounter(start, pad)}`}</span>
          </div>
        )}
        {error && (
          <p className="text-[12px] text-red-500" role="alert">
            {error}
          </p>
        )}
      </div>
    </Dialog>
  );
}
