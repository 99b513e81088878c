import { Sparkles, X } from 'lucide-react';
import { useLayoutEffect, useState, type CSSProperties } from 'react';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { CARD_WIDTH, placeCard, type Rect } from './placement';
import { TOUR_STEPS, tourStep } from './steps';

const RING_GAP = 4;

function measure(selector: string | null): Rect | null {
  if (selector === null) return null;
  const element = document.querySelector(selector);
  if (!element) return null;
  const { left, top, width, height } = element.getBoundingClientRect();
  return { left, top, width, height };
}

/** The rectangle of the step's target, measured again when the window is resized. */
function useTargetRect(selector: string | null): Rect | null {
  const [rect, setRect] = useState<Rect | null>(null);
  useLayoutEffect(() => {
    const update = () => setRect(measure(selector));
    update();
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, [selector]);
  return rect;
}

function cardStyle(rect: Rect | null): CSSProperties {
  const placement = placeCard(rect, { width: window.innerWidth, height: window.innerHeight });
  switch (placement.kind) {
    case 'centred':
      return { left: '50%', top: '50%', transform: 'translate(-50%, -50%)' };
    case 'below':
      return { left: placement.left, top: placement.top };
    case 'above':
      return { left: placement.left, bottom: placement.bottom };
  }
}

interface TourCardProps {
  index: number;
  rect: Rect | null;
  onNext: () => void;
  onEnd: () => void;
}

function TourCard({ index, rect, onNext, onEnd }: TourCardProps) {
  const step = tourStep(index);
  const last = index === TOUR_STEPS.length - 1;
  return (
    <div
      role="dialog"
      aria-label={step.title}
      data-tour-step={index}
      className="fixed rounded-xl border border-edge bg-surface-2 p-4 text-ink shadow-2xl"
      style={{ width: CARD_WIDTH, ...cardStyle(rect) }}
    >
      <div className="flex items-center gap-2">
        <Sparkles size={16} className="shrink-0 text-accent" />
        <h2 className="flex-1 text-[14px] font-semibold">{step.title}</h2>
        <button
          type="button"
          title="Skip tour"
          aria-label="Skip tour"
          className="grid size-6 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink"
          onClick={onEnd}
        >
          <X size={14} />
        </button>
      </div>
      <p className="mt-2 text-[13px] leading-relaxed text-ink-muted">{step.body}</p>
      <div className="mt-4 flex items-center gap-1.5">
        {TOUR_STEPS.map((_, dot) => (
          <span
            key={dot}
            className={`size-1.5 rounded-full ${dot === index ? 'bg-accent' : 'bg-surface-3'}`}
          />
        ))}
        <div className="flex-1" />
        <Button onClick={onEnd}>Skip</Button>
        <Button tone="primary" onClick={last ? onEnd : onNext}>
          {last ? 'Done' : 'Next'}
        </Button>
      </div>
    </div>
  );
}

/** The six-step introduction; ending it in any way records it as done. */
export function GuidedTour() {
  const tourOpen = useAppStore((state) => state.tourOpen);
  if (!tourOpen) return null;
  // Mounted afresh each time the tour opens, so it starts at the welcome.
  return <OpenTour />;
}

function OpenTour() {
  const [index, setIndex] = useState(0);
  const rect = useTargetRect(tourStep(index).target);
  const { endTour } = useAppStore.getState();

  return (
    <div className="fixed inset-0 z-[60]" data-guided-tour>
      {rect ? (
        <div
          className="pointer-events-none fixed rounded-lg"
          style={{
            left: rect.left - RING_GAP,
            top: rect.top - RING_GAP,
            width: rect.width + 2 * RING_GAP,
            height: rect.height + 2 * RING_GAP,
            // The accent ring, and around it the shade over the rest of the window.
            boxShadow: '0 0 0 2px var(--color-accent), 0 0 0 9999px rgba(0, 0, 0, 0.55)',
          }}
        />
      ) : (
        <div className="fixed inset-0 bg-black/55" />
      )}
      <TourCard
        index={index}
        rect={rect}
        onNext={() => setIndex((current) => Math.min(current + 1, TOUR_STEPS.length - 1))}
        onEnd={endTour}
      />
    </div>
  );
}
