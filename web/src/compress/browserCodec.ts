// The web view's own image decoder, canvas and JPEG encoder.

import { scaledSize, type EncodedJpeg, type ImageCodec, type Picture } from './recompress';

interface DrawablePicture extends Picture {
  source: CanvasImageSource;
}

function canvasOf(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2d context');
  return context;
}

function jpegBlob(canvas: HTMLCanvasElement, quality: number): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error('JPEG encoding failed'))),
      'image/jpeg',
      quality,
    ),
  );
}

export const browserCodec: ImageCodec = {
  async decodeJpeg(bytes) {
    const bitmap = await createImageBitmap(new Blob([bytes.slice()], { type: 'image/jpeg' }));
    const picture: DrawablePicture & { release(): void } = {
      width: bitmap.width,
      height: bitmap.height,
      source: bitmap,
      release: () => bitmap.close(),
    };
    return picture;
  },

  fromRgba(pixels, width, height) {
    const canvas = canvasOf(width, height);
    context2d(canvas).putImageData(new ImageData(pixels, width, height), 0, 0);
    const picture: DrawablePicture = { width, height, source: canvas };
    return picture;
  },

  async encodeScaledJpeg(picture, maxSide, quality): Promise<EncodedJpeg> {
    const { source, width, height } = picture as DrawablePicture;
    const [newWidth, newHeight] = scaledSize(width, height, maxSide);
    const canvas = canvasOf(newWidth, newHeight);
    const context = context2d(canvas);
    context.imageSmoothingQuality = 'high';
    context.drawImage(source, 0, 0, newWidth, newHeight);
    const blob = await jpegBlob(canvas, quality);
    canvas.width = canvas.height = 0;
    return { bytes: new Uint8Array(await blob.arrayBuffer()), width: newWidth, height: newHeight };
  },
};
