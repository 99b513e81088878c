// Any colour beyond the swatches: a saturation and brightness field, a hue
// bar, the eyedropper where the web view has one, a hex field and the three
// channels. The hue, saturation and value are its own, so a hue survives a
// drag through grey or black.

import { Pipette } from 'lucide-react';
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { hexToHsv, hexToRgb, hsvToHex, isHexColor, rgbToHexClamped } from './colorMath';

interface EyeDropperResult {
  sRGBHex: string;
}
type EyeDropperCtor = new () => { open: () => Promise<EyeDropperResult> };
const EYE_DROPPER = (globalThis as { EyeDropper?: EyeDropperCtor }).EyeDropper;

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

const MARKER =
  'pointer-events-none absolute rounded-full border-2 border-white ring-1 ring-black/60';

/** The pointer's place on a field as fractions of its size; a captured drag may leave it. */
function fractions(event: ReactPointerEvent<HTMLDivElement>): [number, number] {
  const box = event.currentTarget.getBoundingClientRect();
  return [(event.clientX - box.left) / box.width, (event.clientY - box.top) / box.height];
}

type FieldPick = (at: [number, number], continuing: boolean) => void;

// A field follows the pointer from its own press to the release, which ends its capture.
function pressField(event: ReactPointerEvent<HTMLDivElement>, pick: FieldPick): void {
  if (event.button !== 0) return;
  event.currentTarget.setPointerCapture(event.pointerId);
  pick(fractions(event), false);
}

function followField(event: ReactPointerEvent<HTMLDivElement>, pick: FieldPick): void {
  if (event.currentTarget.hasPointerCapture(event.pointerId)) pick(fractions(event), true);
}

export function CustomColorPicker({
  value,
  onPick,
}: {
  value: string;
  /** `continuing`: a later point of the drag that picked the colour before, so one drag is one change. */
  onPick: (c: string, continuing?: boolean) => void;
}) {
  const [hsv, setHsv] = useState(() => hexToHsv(value));
  const [text, setText] = useState(value);
  const last = useRef(value);
  const [h, s, v] = hsv;
  const current = hsvToHex(h, s, v);
  const rgb = hexToRgb(current);

  useEffect(() => {
    if (value.toLowerCase() === last.current.toLowerCase()) return;
    last.current = value;
    setHsv(hexToHsv(value));
    setText(value);
  }, [value]);

  const choose = (next: [number, number, number], continuing = false) => {
    const color = hsvToHex(...next);
    setHsv(next);
    setText(color);
    last.current = color;
    onPick(color, continuing);
  };
  const adopt = (color: string) => {
    const lower = color.toLowerCase();
    setHsv(hexToHsv(lower));
    last.current = lower;
    onPick(lower);
  };

  const svAt = ([fx, fy]: [number, number], continuing: boolean) =>
    choose([h, clamp01(fx), 1 - clamp01(fy)], continuing);
  const hueAt = ([fx]: [number, number], continuing: boolean) =>
    choose([360 * Math.min(0.999, Math.max(0, fx)), s, v], continuing);

  const setChannel = (index: number, typed: string) => {
    const match = /^\s*(-?\d+)/.exec(typed);
    if (!match) return;
    const next = [...rgb] as [number, number, number];
    next[index] = Number(match[1]);
    const color = rgbToHexClamped(...next);
    setText(color);
    adopt(color);
  };

  return (
    <div className="custom-color-picker mt-2 flex flex-col gap-2">
      <div
        data-field="sv"
        className="relative h-28 cursor-crosshair touch-none rounded-sm border border-edge-strong"
        style={{
          background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, hsl(${h}, 100%, 50%))`,
        }}
        onPointerDown={(event) => pressField(event, svAt)}
        onPointerMove={(event) => followField(event, svAt)}
      >
        <span
          className={`${MARKER} size-3 -translate-x-1/2 translate-y-1/2`}
          style={{ left: `${s * 100}%`, bottom: `${v * 100}%`, background: current }}
        />
      </div>
      <div
        data-field="hue"
        className="relative h-3 cursor-pointer touch-none rounded-full"
        style={{
          background: 'linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)',
        }}
        onPointerDown={(event) => pressField(event, hueAt)}
        onPointerMove={(event) => followField(event, hueAt)}
      >
        <span
          className={`${MARKER} top-1/2 size-4 -translate-x-1/2 -translate-y-1/2`}
          style={{ left: `${(h / 360) * 100}%`, background: `hsl(${h}, 100%, 50%)` }}
        />
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <span
          className="size-6 rounded border border-edge-strong"
          style={{ background: current }}
        />
        {EYE_DROPPER ? (
          <button
            type="button"
            title="Eyedropper — pick a color from anywhere on screen"
            className="grid size-6 place-items-center rounded border border-edge hover:bg-surface-3"
            onClick={() => {
              new EYE_DROPPER()
                .open()
                .then((result) => {
                  setText(result.sRGBHex.toLowerCase());
                  adopt(result.sRGBHex);
                })
                .catch(() => undefined);
            }}
          >
            <Pipette size={13} />
          </button>
        ) : null}
        <input
          aria-label="Hex color"
          className="min-w-0 flex-1 rounded border border-edge bg-surface-2 px-1.5 py-0.5 font-mono text-[11px]"
          spellCheck={false}
          value={text}
          onChange={(event) => {
            const typed = event.target.value;
            setText(typed);
            if (isHexColor(typed)) adopt(`#${typed.trim().replace(/^#/, '')}`);
          }}
        />
        <div className="flex w-full gap-1.5">
          {(['R', 'G', 'B'] as const).map((letter, i) => (
            <label key={letter} title={letter} className="flex flex-1 items-center gap-1">
              <span className="text-[10px] font-semibold text-ink-faint">{letter}</span>
              <input
                type="number"
                aria-label={letter}
                min={0}
                max={255}
                className="w-full min-w-0 appearance-none rounded border border-edge bg-surface-2 px-1 py-0.5 text-center text-[11px] tabular-nums [&::-webkit-inner-spin-button]:appearance-none"
                value={rgb[i]}
                onChange={(event) => setChannel(i, event.target.value)}
              />
            </label>
          ))}
        </div>
      </div>
    </div>
  );
}
