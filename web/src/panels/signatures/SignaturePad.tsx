// The "New signature" dialog: a signature drawn with the pointer, typed in a
// script face or uploaded, named and saved to the signature library.

import { Upload } from 'lucide-react';
import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { errorText } from '../../document/names';
import { useAppStore } from '../../stores/appStore';
import { todayText } from '../../stores/libraries';
import { useStampStore } from '../../stores/stampStore';
import { Dialog } from '../../ui/Dialog';
import {
  chooseImagePath,
  dataUrlPixelSize,
  IMPORT_FAILED,
  readLibraryImage,
} from '../libraryImage';
import { renderTypedSignature, trimToInk, typedFont } from './ink';
import './scriptFonts.css';

export const SIGNATURE_FONTS = [
  'Segoe Script',
  'Brush Script MT',
  'Ink Free',
  'Lucida Handwriting',
] as const;
export const SIGNATURE_PAD_WIDTH = 480;
export const SIGNATURE_PAD_HEIGHT = 160;
const INKS = [
  { color: '#111827', title: 'Black ink' },
  { color: '#1d4ed8', title: 'Blue ink' },
];
const STROKE = 2.4;

type Mode = 'draw' | 'type' | 'upload';
const MODES: { id: Mode; label: string }[] = [
  { id: 'draw', label: 'Draw' },
  { id: 'type', label: 'Type' },
  { id: 'upload', label: 'Upload' },
];

export const NOTHING_TO_SAVE = 'Nothing to save yet';

/** The surface of the Draw mode; a new one each time the mode is shown. */
function DrawSurface(props: {
  ink: string;
  canvasRef: React.RefObject<HTMLCanvasElement | null>;
  onInk: () => void;
}) {
  const { canvasRef } = props;
  const last = useRef<{ x: number; y: number } | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = SIGNATURE_PAD_WIDTH * ratio;
    canvas.height = SIGNATURE_PAD_HEIGHT * ratio;
    const context = canvas.getContext('2d');
    if (!context) return;
    context.scale(ratio, ratio);
    context.lineCap = 'round';
    context.lineJoin = 'round';
  }, [canvasRef]);

  const at = (event: PointerEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };

  return (
    <canvas
      ref={canvasRef}
      aria-label="Signature drawing area"
      className="block cursor-crosshair touch-none rounded-lg border border-edge bg-white"
      style={{ width: SIGNATURE_PAD_WIDTH, height: SIGNATURE_PAD_HEIGHT }}
      onPointerDown={(event) => {
        event.currentTarget.setPointerCapture(event.pointerId);
        last.current = at(event);
      }}
      onPointerMove={(event) => {
        const from = last.current;
        const context = event.currentTarget.getContext('2d');
        if (!from || !context) return;
        const to = at(event);
        context.strokeStyle = props.ink;
        context.lineWidth = STROKE;
        context.beginPath();
        context.moveTo(from.x, from.y);
        context.lineTo(to.x, to.y);
        context.stroke();
        last.current = to;
        props.onInk();
      }}
      onPointerUp={() => {
        last.current = null;
      }}
      onPointerCancel={() => {
        last.current = null;
      }}
    />
  );
}

export function SignaturePad({ onClose }: { onClose: () => void }) {
  const [mode, setMode] = useState<Mode>('draw');
  const [name, setName] = useState('');
  const [initials, setInitials] = useState(false);
  const [typed, setTyped] = useState('');
  const [font, setFont] = useState<string>(SIGNATURE_FONTS[0]);
  const [ink, setInk] = useState(INKS[0]!.color);
  const [uploaded, setUploaded] = useState<string | null>(null);
  const [hasInk, setHasInk] = useState(false);
  const canvasRef = useRef<HTMLCanvasElement>(null);

  const switchMode = (next: Mode) => {
    // A drawing does not survive leaving the Draw mode.
    if (next !== mode) setHasInk(false);
    setMode(next);
  };

  const clear = () => {
    const canvas = canvasRef.current;
    canvas?.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height);
    setHasInk(false);
  };

  const upload = async () => {
    const path = await chooseImagePath();
    if (!path) return;
    try {
      setUploaded((await readLibraryImage(path)).dataUrl);
    } catch (error) {
      console.error('Signature upload failed', error);
      useAppStore.getState().showToast(IMPORT_FAILED + errorText(error));
    }
  };

  const image = async (): Promise<string | null> => {
    if (mode === 'draw') return hasInk && canvasRef.current ? trimToInk(canvasRef.current) : null;
    if (mode === 'type') return renderTypedSignature(typed, font, ink);
    return uploaded;
  };

  const holdsWork =
    (mode === 'draw' && hasInk) ||
    (mode === 'type' && typed.trim() !== '') ||
    (mode === 'upload' && uploaded !== null);

  const save = async () => {
    const toast = useAppStore.getState().showToast;
    try {
      const dataUrl = await image();
      if (!dataUrl) {
        toast(NOTHING_TO_SAVE);
        return;
      }
      const { width, height } = await dataUrlPixelSize(dataUrl);
      const fallback = initials ? 'Initials' : `Signature ${todayText()}`;
      useStampStore.getState().addSignature({
        id: crypto.randomUUID(),
        name: name.trim() || fallback,
        dataUrl,
        width,
        height,
        isInitials: initials,
      });
      onClose();
    } catch (error) {
      console.error('Saving a signature failed', error);
      toast('Could not save signature: ' + errorText(error));
    }
  };

  return (
    <Dialog
      title="New signature"
      width="pad"
      discardQuestion={holdsWork ? 'Close without saving this signature?' : null}
      onClose={onClose}
      footer={
        <button
          type="button"
          className="rounded-md bg-accent px-3 py-1.5 text-[12px] font-semibold text-accent-ink hover:bg-accent-hover"
          onClick={() => void save()}
        >
          Save signature
        </button>
      }
    >
      <div className="flex flex-col gap-3">
        <div className="flex gap-1" role="tablist">
          {MODES.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={mode === id}
              className={`rounded-md px-3 py-1 text-[12px] ${
                mode === id ? 'bg-accent/15 font-semibold text-accent' : 'text-ink-muted'
              }`}
              onClick={() => switchMode(id)}
            >
              {label}
            </button>
          ))}
        </div>

        {mode === 'draw' ? (
          <div className="flex flex-col gap-2">
            <DrawSurface ink={ink} canvasRef={canvasRef} onInk={() => setHasInk(true)} />
            <InkChoice ink={ink} onInk={setInk}>
              <button
                type="button"
                className="ml-auto rounded-md border border-edge px-2 py-0.5 text-[11px]"
                onClick={clear}
              >
                Clear
              </button>
            </InkChoice>
          </div>
        ) : null}

        {mode === 'type' ? (
          <div className="flex flex-col gap-2">
            <input
              aria-label="Typed signature"
              placeholder="Type your name"
              value={typed}
              className="rounded-md border border-edge bg-surface-1 px-2 py-1.5 text-[14px]"
              onChange={(event) => setTyped(event.target.value)}
            />
            <div className="grid grid-cols-2 gap-2">
              {SIGNATURE_FONTS.map((family) => (
                <button
                  key={family}
                  type="button"
                  title={family}
                  data-font={family}
                  aria-pressed={font === family}
                  className={`h-14 truncate rounded-lg border bg-white px-2 text-[24px] ${
                    font === family ? 'border-accent ring-1 ring-accent/50' : 'border-edge'
                  }`}
                  style={{ font: typedFont(family, 24), color: ink }}
                  onClick={() => setFont(family)}
                >
                  {typed || 'Your Name'}
                </button>
              ))}
            </div>
            <InkChoice ink={ink} onInk={setInk} />
          </div>
        ) : null}

        {mode === 'upload' ? (
          <div className="flex flex-col items-start gap-2">
            <button
              type="button"
              className="flex items-center gap-1.5 rounded-md border border-edge px-2.5 py-1.5 text-[12px] hover:bg-surface-3"
              onClick={() => void upload()}
            >
              <Upload size={13} />
              Choose image… (transparent PNG works best)
            </button>
            {uploaded ? (
              <img
                src={uploaded}
                alt="signature preview"
                className="max-h-24 rounded-lg border border-edge bg-white p-2"
              />
            ) : null}
          </div>
        ) : null}

        <div className="flex items-center gap-3">
          <input
            aria-label="Signature name"
            placeholder="Name (e.g. Dana — full)"
            value={name}
            className="w-52 rounded-md border border-edge bg-surface-1 px-2 py-1 text-[12px]"
            onChange={(event) => setName(event.target.value)}
          />
          <label className="flex items-center gap-1.5 text-[12px]">
            <input
              type="checkbox"
              checked={initials}
              className="accent-accent"
              onChange={(event) => setInitials(event.target.checked)}
            />
            Initials
          </label>
        </div>
      </div>
    </Dialog>
  );
}

function InkChoice(props: {
  ink: string;
  onInk: (ink: string) => void;
  children?: React.ReactNode;
}) {
  return (
    <div className="flex items-center gap-2">
      {INKS.map(({ color, title }) => (
        <button
          key={color}
          type="button"
          title={title}
          aria-pressed={props.ink === color}
          className={`size-4 rounded-full ${
            props.ink === color ? 'ring-2 ring-accent/60' : 'border border-edge-strong'
          }`}
          style={{ background: color }}
          onClick={() => props.onInk(color)}
        />
      ))}
      {props.children}
    </div>
  );
}
