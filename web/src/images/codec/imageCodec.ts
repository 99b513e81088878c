// What scaling a picture asks of an image codec, apart from the PDF work so
// that the codec workers load nothing of it.

export interface EncodedJpeg {
  bytes: Uint8Array;
  width: number;
  height: number;
}

/** A picture as a file holds it (JPEG, PNG), or 8-bit RGBA samples. */
export type ImageSource =
  | { kind: 'encoded'; bytes: Uint8Array; mime: string }
  | { kind: 'rgba'; pixels: Uint8ClampedArray<ArrayBuffer>; width: number; height: number };

/** The image work that needs the web view: decoding (upright), drawing scaled and JPEG encoding. */
export interface ImageCodec {
  /** The picture drawn to fit `maxSide` along its longer side (never enlarged), as a JPEG. */
  toScaledJpeg(
    source: ImageSource,
    maxSide: number,
    quality: number,
    smoothing: ImageSmoothingQuality,
  ): Promise<EncodedJpeg>;
}

/** The size an image is drawn at, scaled down (never up) to fit maxSide along its longer side. */
export function scaledSize(width: number, height: number, maxSide: number): [number, number] {
  const f = Math.min(1, maxSide / Math.max(width, height));
  return [Math.max(1, Math.round(width * f)), Math.max(1, Math.round(height * f))];
}
