import { describe, expect, it } from 'vitest';
import { placeCard } from './placement';

const WINDOW = { width: 1400, height: 900 };
const button = (left: number, top: number) => ({ left, top, width: 60, height: 32 });

describe('placeCard', () => {
  it.each([
    ['no target', null, WINDOW, { kind: 'centred' }],
    ['a toolbar button', button(400, 40), WINDOW, { kind: 'below', left: 270, top: 82 }],
    // The card never leaves the window at either side.
    ['a button at the left edge', button(0, 40), WINDOW, { kind: 'below', left: 10, top: 82 }],
    [
      'a button at the right edge',
      button(1380, 40),
      WINDOW,
      { kind: 'below', left: 1070, top: 82 },
    ],
    // Too little room below the target: the card sits above it.
    [
      'a button near the bottom',
      button(400, 750),
      WINDOW,
      { kind: 'above', left: 270, bottom: 160 },
    ],
    [
      'a very low window',
      button(400, 40),
      { width: 1400, height: 200 },
      { kind: 'above', left: 270, bottom: 170 },
    ],
    [
      'a window narrower than the card',
      button(100, 40),
      { width: 300, height: 900 },
      { kind: 'below', left: 10, top: 82 },
    ],
  ] as const)('%s', (_, target, viewport, placement) => {
    expect(placeCard(target, viewport)).toEqual(placement);
  });
});
