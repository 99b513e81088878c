// Colour conversions of the custom colour picker; every output is "#" and
// six lower-case hexadecimal digits.

const HEX = /^#?([0-9a-f]{6})$/i;

/** The channels of a colour text; anything but six hex digits reads as black. */
export function hexToRgb(text: string): [number, number, number] {
  const match = HEX.exec(text.trim());
  if (!match) return [0, 0, 0];
  const n = parseInt(match[1]!, 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function isHexColor(text: string): boolean {
  return HEX.test(text.trim());
}

export function hexToHsv(text: string): [number, number, number] {
  const [r, g, b] = hexToRgb(text).map((c) => c / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  let h = 0;
  if (d !== 0) {
    if (max === r) h = (60 * (g - b)) / d;
    else if (max === g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
    if (h < 0) h += 360;
  }
  return [h, max === 0 ? 0 : d / max, max];
}

const pair = (channel: number) => channel.toString(16).padStart(2, '0');

export function hsvToHex(h: number, s: number, v: number): string {
  const c = v * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = v - c;
  const [r, g, b] =
    h < 60
      ? [c, x, 0]
      : h < 120
        ? [x, c, 0]
        : h < 180
          ? [0, c, x]
          : h < 240
            ? [0, x, c]
            : h < 300
              ? [x, 0, c]
              : [c, 0, x];
  return `#${[r, g, b].map((channel) => pair(Math.floor((channel + m) * 255 + 0.5))).join('')}`;
}

export function rgbToHexClamped(r: number, g: number, b: number): string {
  const clamp = (c: number) => Math.min(255, Math.max(0, Math.floor(c + 0.5)));
  return `#${[r, g, b].map((c) => pair(clamp(c))).join('')}`;
}
