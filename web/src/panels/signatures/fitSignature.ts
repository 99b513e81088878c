// Where a signature goes inside a form field: as high as the field allows
// within a small margin, narrowed to its width if need be, left-aligned and
// centred vertically. A date drawn beside it stays inside the field too, so it
// never lands on what the form prints next to the field (its "Date:" label).

import type { Box } from '../../markup';
import { signatureDateReach } from '../../markup/kinds/signature';
import type { SavedSignature } from '../../stores/libraries';

export function fitSignature(
  size: { width: number; height: number },
  rect: Box,
  dateText?: string,
): Box {
  const aspect = size.width / size.height;
  const margin = Math.min(3, 0.08 * rect.h);
  let h = rect.h - 2 * margin;
  let w = h * aspect;
  const room = rect.w - 2 * margin;
  // A narrower image has a smaller date, so the date's reach at this height is enough.
  const imageRoom = dateText ? Math.max(room / 2, room - signatureDateReach(dateText, h)) : room;
  if (w > imageRoom) {
    w = imageRoom;
    h = w / aspect;
  }
  return { x: rect.x + margin, y: rect.y + (rect.h - h) / 2, w, h };
}

/** An initials field offers the saved initials when there are any; every other field all. */
export function signaturesForField(
  signatures: readonly SavedSignature[],
  initialsOnly: boolean,
): readonly SavedSignature[] {
  if (!initialsOnly) return signatures;
  const initials = signatures.filter((signature) => signature.isInitials);
  return initials.length > 0 ? initials : signatures;
}
