// Real pointer gestures over a page's markup overlay, at page points turned
// into window points through the overlay's vector layer (its view box is the
// page in points), read again before every gesture so zoom and scroll count.

export const SHIFT = '\uE008';
export const CONTROL = '\uE009';
export const ALT = '\uE00A';

const layer = (page) => `.pdf-page[data-page-number="${page}"] svg.page-markups`;

/** The page's mapping: window pixels of its top-left and pixels per point. */
export async function pageFrame(user, page) {
  return user.state(`const svg = document.querySelector(${JSON.stringify(layer(page))});
    if (!svg) return null;
    const r = svg.getBoundingClientRect();
    const vb = svg.viewBox.baseVal;
    return { left: r.left, top: r.top, scale: r.width / vb.width };`);
}

/** A page point in window pixels, rounded as a pointer lands. */
export async function windowPoint(user, page, x, y) {
  const f = await pageFrame(user, page);
  if (!f) throw new Error(`page ${page} has no overlay`);
  return { x: Math.round(f.left + x * f.scale), y: Math.round(f.top + y * f.scale), scale: f.scale };
}

const pause = { type: 'pause', duration: 0 };

/**
 * Presses at one window point, moves to another in steps and releases, with
 * the modifier keys held throughout; button 2 for a right-click.
 */
export async function drag(app, from, to, { keys = [], steps = 8, button = 0 } = {}) {
  const pointer = [{ type: 'pointerMove', duration: 0, x: from.x, y: from.y, origin: 'viewport' }];
  pointer.push({ type: 'pointerDown', button });
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
    const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
    pointer.push({ type: 'pointerMove', duration: 16, x, y, origin: 'viewport' });
  }
  pointer.push({ type: 'pointerUp', button });
  // Sources move tick by tick together: the keys go down before the pointer's first tick and up after its last.
  const held = keys.map(() => pause);
  await app.session.actions([
    {
      type: 'key',
      id: 'keyboard',
      actions: [
        ...keys.map((value) => ({ type: 'keyDown', value })),
        ...pointer.map(() => pause),
        ...keys.map((value) => ({ type: 'keyUp', value })),
      ],
    },
    { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [...held, ...pointer, ...held] },
  ]);
}

/** The pointer moved to a window point without a button held. */
export function hover(app, at) {
  return app.session.actions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', duration: 16, x: at.x, y: at.y, origin: 'viewport' }],
    },
  ]);
}

/** A click at a window point: press and release without moving. */
export function click(app, at, options = {}) {
  return drag(app, at, at, { ...options, steps: 0 });
}

/** One key pressed and released with modifiers held, as the keyboard sends it. */
export function press(app, value, modifiers = []) {
  return app.session.actions([
    {
      type: 'key',
      id: 'keyboard',
      actions: [
        ...modifiers.map((m) => ({ type: 'keyDown', value: m })),
        { type: 'keyDown', value },
        { type: 'keyUp', value },
        ...modifiers.map((m) => ({ type: 'keyUp', value: m })),
      ],
    },
  ]);
}


/** Two clicks at one window point, close enough in time to make a double-click. */
export function doubleClick(app, at) {
  return app.session.actions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, x: at.x, y: at.y, origin: 'viewport' },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
}
