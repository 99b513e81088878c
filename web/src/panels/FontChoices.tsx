// The font choices of a drop-down, each drawn in its own face.

import { FONT_CSS, FONT_KEYS, FONT_LABELS } from '../fonts/fontTable';

export function FontChoices() {
  return (
    <>
      {FONT_KEYS.map((key) => (
        <option key={key} value={key} style={{ fontFamily: FONT_CSS[key] }}>
          {FONT_LABELS[key]}
        </option>
      ))}
    </>
  );
}
