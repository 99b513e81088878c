import { describe, expect, it } from 'vitest';
import { copyBytes } from './copyBytes';

const MB = 1 << 20;

describe('copyBytes', () => {
  it.each([0, 1, MB, MB + 1, 3 * MB - 1, 3 * MB + 5])(
    'copies %i bytes whole and apart',
    async (length) => {
      const source = Uint8Array.from({ length }, (_, i) => (i * 7 + (i >> 20)) & 255);
      const copy = await copyBytes(source);
      expect(copy.length).toBe(length);
      expect(copy.buffer).not.toBe(source.buffer);
      expect(Buffer.from(copy).equals(Buffer.from(source))).toBe(true);
    },
  );

  it('copies a view of part of a buffer, not the buffer around it', async () => {
    const buffer = Uint8Array.from({ length: 2 * MB + 20 }, (_, i) => i & 255);
    const view = buffer.subarray(10, 2 * MB + 10);
    const copy = await copyBytes(view);
    expect(copy.length).toBe(2 * MB);
    expect(copy[0]).toBe(10);
    expect(copy[2 * MB - 1]).toBe((2 * MB + 9) & 255);
  });
});
