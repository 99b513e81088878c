// Compressing the tab's document in the page, checked to keep its page count.

import { currentBytes } from '../document/pages/pageOps';
import {
  COMPRESS_PRESETS,
  recompressImages,
  recompressNote,
  verifyCompressed,
  type CompressPreset,
  type CompressResult,
  type ImageCodec,
} from './recompress';

export async function compressDocument(
  tabId: string,
  presetKey: CompressPreset['key'],
  expectedPages: number,
  onStage: (text: string) => void,
  codec: ImageCodec,
): Promise<CompressResult> {
  const bytes = currentBytes(tabId);
  if (!bytes) throw new Error('No document bytes');
  const preset = COMPRESS_PRESETS.find((candidate) => candidate.key === presetKey)!;
  onStage('Recompressing images…');
  const result = await recompressImages(bytes, preset, codec);
  onStage('Verifying result…');
  return verifyCompressed({
    bytes: result.bytes,
    before: bytes.length,
    expectedPages,
    note: recompressNote(result.replaced),
  });
}
