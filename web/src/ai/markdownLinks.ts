// What an answer's addresses may become in the page. A document can steer the
// model, so an answer must not be able to send anything anywhere: no image is
// fetched from an address, and links leave only through the link policy.

import { isSafeUrl } from '../updates/externalLinks';

const INLINE_IMAGE = /^(data:image\/|blob:)/i;

/** The address kept for a link (`href`) or an image (`src`) of an answer; "" drops it. */
export function answerUrl(url: string, key: string): string {
  if (key === 'src') return INLINE_IMAGE.test(url) ? url : '';
  return isSafeUrl(url) ? url : '';
}
