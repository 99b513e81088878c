// The web view's own image decoder, canvas and JPEG encoder, as a worker has them.

import { scaledSize, type ImageCodec, type ImageSource } from './imageCodec';

function decode(source: ImageSource): Promise<ImageBitmap> {
  if (source.kind === 'encoded') {
    // The bytes came over as a transfer: this worker owns them, so the blob takes them as they are.
    const bytes = source.bytes as Uint8Array<ArrayBuffer>;
    return createImageBitmap(new Blob([bytes], { type: source.mime }));
  }
  return createImageBitmap(new ImageData(source.pixels, source.width, source.height));
}

export const offscreenCodec: ImageCodec = {
  async toScaledJpeg(source, maxSide, quality, smoothing) {
    const picture = await decode(source);
    try {
      const [width, height] = scaledSize(picture.width, picture.height, maxSide);
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2d context');
      context.imageSmoothingQuality = smoothing;
      // The picture covers the fresh canvas, so it is copied in rather than blended over it: blending first reads
      // the untouched, zero-mapped memory, and each page then written costs a processor-wide flush that stalls every
      // thread of the web process, the compositor's too. The pixels come out the same.
      context.globalCompositeOperation = 'copy';
      context.drawImage(picture, 0, 0, width, height);
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
      return { bytes: new Uint8Array(await blob.arrayBuffer()), width, height };
    } finally {
      picture.close();
    }
  },
};
