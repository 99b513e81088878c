// Phone photos for the benchmarks: 4000 × 3000 JPEGs, a few distinct scenes each copied with its own EXIF
// block (date, place, orientation), so the decoding work is the same per file.

import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { exifApp1 } from '../tests/e2e/lib/photos.mjs';

const run = promisify(execFile);

// Writes `count` photos into the folder; answers their size in bytes.
export async function phonePhotos(folder, count, sceneCount) {
  mkdirSync(folder, { recursive: true });
  const scenes = Array.from({ length: sceneCount }, (_, i) => join(folder, `scene-${i}.jpg`));
  for (let i = 0; i < sceneCount; i += availableParallelism()) {
    await Promise.all(scenes.slice(i, i + availableParallelism()).map((scene, k) =>
      run('convert', ['-size', '4000x3000', '-seed', String(i + k + 1), 'plasma:fractal', '-quality', '88', scene])));
  }
  const bytes = scenes.map((scene) => readFileSync(scene));
  for (const scene of scenes) rmSync(scene);
  let total = 0;
  for (let i = 0; i < count; i++) {
    const jpeg = bytes[i % sceneCount];
    const minute = String(i % 60).padStart(2, '0');
    const exif = exifApp1({
      orientation: i % 5 === 0 ? 6 : 1,
      dateTimeOriginal: `2024:05:17 ${String(8 + Math.floor(i / 60)).padStart(2, '0')}:${minute}:00`,
      gps: { lat: 45.52 + i * 0.0001, lon: -122.68 },
    });
    const photo = Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)]);
    // Names with no common start, so the chooser's location field completes none of them: numbers alone share
    // their leading zeros below 100 photos.
    writeFileSync(join(folder, `${'abcdefghij'[i % 10]}${String(i).padStart(3, '0')}.jpg`), photo);
    total += photo.length;
  }
  return total;
}
