// Before/after pairing by sight: the name and place passes first, then the AI
// for what they left, one location group or one set of undated places per request.

import { askAiOnce } from '../ai/client';
import { parseAiJson } from './captions';
import {
  allSolo,
  fillPhotoMeta,
  hasPosition,
  oneSidedPairing,
  orderByTimeAndPlace,
  runPairingPasses,
  soloIdsBesides,
  splitByRole,
  type PhotoMatchItem,
  type PhotoPair,
  type PhotoPairing,
} from './pairing';
import { PAIRING_LONG_SIDE, photoImageBlock, type ImageBlock } from './photoImages';

const PAIRING_MAX_TOKENS = 16384;
const MAX_LOCATION_GROUP = 60;
const MAX_UNPLACED = 120;
const MAX_FREE_MATCHING = 40;

type Block = { type: 'text'; text: string } | ImageBlock;
const text = (words: string): Block => ({ type: 'text', text: words });

export interface Scene {
  photos?: unknown;
}

const MATCH_RULES =
  'Match each AFTER photo to the BEFORE photo showing the SAME spot or subject (similar angle, same location). ' +
  'Each BEFORE is used at most once. If no BEFORE convincingly shows the same spot, leave that AFTER unmatched ' +
  '— a missing match is better than a wrong one.';

async function numberedPhotoBlocks(
  befores: PhotoMatchItem[],
  afters: PhotoMatchItem[],
): Promise<Block[]> {
  const blocks: Block[] = [
    text(`BEFORE photos (pre-work condition), numbered B1-B${befores.length}:`),
  ];
  for (const [i, item] of befores.entries()) {
    blocks.push(
      text(`B${i + 1} (file: ${item.label}):`),
      await photoImageBlock(item.path, PAIRING_LONG_SIDE),
    );
  }
  blocks.push(text(`AFTER photos (completed work), numbered A1-A${afters.length}:`));
  for (const [i, item] of afters.entries()) {
    blocks.push(
      text(`A${i + 1} (file: ${item.label}):`),
      await photoImageBlock(item.path, PAIRING_LONG_SIDE),
    );
  }
  return blocks;
}

/** Accepted matches in reply order: integer indexes in range, each photo once. */
export function validateAiMatches(
  matches: unknown,
  befores: PhotoMatchItem[],
  afters: PhotoMatchItem[],
): { pairs: PhotoPair[]; soloIds: string[] } {
  const usedBefores = new Set<number>();
  const usedAfters = new Set<number>();
  const pairs: PhotoPair[] = [];
  for (const entry of Array.isArray(matches) ? (matches as unknown[]) : []) {
    const { before, after } = (entry ?? {}) as { before?: unknown; after?: unknown };
    if (!Number.isInteger(before) || !Number.isInteger(after)) continue;
    const b = before as number;
    const a = after as number;
    if (b < 1 || b > befores.length || a < 1 || a > afters.length) continue;
    if (usedBefores.has(b) || usedAfters.has(a)) continue;
    usedBefores.add(b);
    usedAfters.add(a);
    pairs.push({ beforeId: befores[b - 1]!.id, afterId: afters[a - 1]!.id });
  }
  const soloIds = [
    ...befores.filter((_, i) => !usedBefores.has(i + 1)),
    ...afters.filter((_, i) => !usedAfters.has(i + 1)),
  ].map((item) => item.id);
  return { pairs, soloIds };
}

async function askForJson(blocks: Block[]): Promise<Record<string, unknown>> {
  const answer = await askAiOnce(blocks, PAIRING_MAX_TOKENS);
  const parsed = parseAiJson(answer);
  if (parsed === null) {
    throw new Error(
      `The AI reply wasn't usable JSON — try again. It said: "${answer.slice(0, 160)}"`,
    );
  }
  return parsed as Record<string, unknown>;
}

const JSON_ONLY = 'Reply with ONLY this JSON, no other text:\n';
const INDEX_HINT = 'Numbers are the B/A indexes above (3 means B3).';

export async function aiMatchAtLocation(
  befores: PhotoMatchItem[],
  afters: PhotoMatchItem[],
): Promise<PhotoPair[]> {
  const reply = await askForJson([
    ...(await numberedPhotoBlocks(befores, afters)),
    text(
      `These photos were all taken at the SAME location. ${MATCH_RULES}\n\n${JSON_ONLY}` +
        `{"matches":[{"before":3,"after":1}]}\n\n${INDEX_HINT}`,
    ),
  ]);
  return validateAiMatches(reply?.matches, befores, afters).pairs;
}

export async function aiMatchAndGroup(
  befores: PhotoMatchItem[],
  afters: PhotoMatchItem[],
): Promise<{ pairs: PhotoPair[]; scenes: unknown }> {
  const reply = await askForJson([
    ...(await numberedPhotoBlocks(befores, afters)),
    text(
      `Two tasks:\n\n1. ${MATCH_RULES}\n\n2. Group EVERY photo (matched or not) into scenes — photos of the same ` +
        'area or subject — ordered the way they should appear in the report, so unmatched shots sit next to the ' +
        `photos they resemble.\n\n${JSON_ONLY}` +
        '{"matches":[{"before":3,"after":1}],"scenes":[{"photos":["B3","A1","B7"]},{"photos":["B2"]}]}\n\n' +
        `${INDEX_HINT} Every B and A token appears in exactly one scene.`,
    ),
  ]);
  return { pairs: validateAiMatches(reply?.matches, befores, afters).pairs, scenes: reply?.scenes };
}

export function orderByScenes(
  scenes: unknown,
  items: PhotoMatchItem[],
  befores: PhotoMatchItem[],
  afters: PhotoMatchItem[],
  aiPairs: PhotoPair[],
): string[] | undefined {
  if (!Array.isArray(scenes) || scenes.length === 0) return undefined;
  const placed = new Set<string>();
  const order: string[] = [];
  const place = (id: string) => {
    if (placed.has(id)) return;
    placed.add(id);
    order.push(id);
  };
  for (const scene of scenes as Scene[]) {
    const photos = Array.isArray(scene?.photos) ? (scene.photos as unknown[]) : [];
    for (const token of photos) {
      const match =
        typeof token === 'string' ? /^([BA])(\d+)$/.exec(token.trim().toUpperCase()) : null;
      if (!match) continue;
      const list = match[1] === 'B' ? befores : afters;
      const item = list[Number(match[2]) - 1];
      if (!item || placed.has(item.id)) continue;
      const asBefore = aiPairs.find((pair) => pair.beforeId === item.id);
      const asAfter = aiPairs.find((pair) => pair.afterId === item.id);
      if (match[1] === 'B' && asBefore) {
        place(item.id);
        place(asBefore.afterId);
      } else if (match[1] === 'A' && asAfter) {
        place(asAfter.beforeId);
        place(item.id);
      } else {
        place(item.id);
      }
    }
  }
  for (const item of items) place(item.id);
  return order;
}

async function freeMatching(items: PhotoMatchItem[]): Promise<PhotoPairing> {
  if (items.length > MAX_FREE_MATCHING) {
    throw new Error(
      "These filenames don't say PRE/POST, and free matching a set this big guesses badly. Rename photos with " +
        'pre/post (or pair manually) and rerun.',
    );
  }
  const blocks: Block[] = [];
  for (const [i, item] of items.entries()) {
    blocks.push(
      text(`Photo ${i + 1} (file: ${item.label}):`),
      await photoImageBlock(item.path, PAIRING_LONG_SIDE),
    );
  }
  blocks.push(
    text(
      'These are jobsite photos. Match BEFORE/AFTER pairs: the same spot or subject shot before and after work ' +
        'was done (one photo shows a worse/incomplete state, the other the completed state). A photo with no ' +
        `confident match is solo. When unsure, prefer solo.\n\n${JSON_ONLY}` +
        '{"pairs":[{"before":1,"after":4}],"solo":[2,3]}\n\nEvery photo number appears exactly once across pairs ' +
        'and solo.',
    ),
  );
  const parsed = parseAiJson(await askAiOnce(blocks, PAIRING_MAX_TOKENS)) as {
    pairs?: unknown;
  } | null;
  if (parsed === null) throw new Error("The AI response wasn't valid JSON — try again.");
  const offered = Array.isArray(parsed.pairs)
    ? (parsed.pairs as { before?: unknown; after?: unknown }[])
    : [];
  const distinct = offered.filter((entry) => entry?.before !== entry?.after);
  const taken = new Set<string>();
  const pairs = validateAiMatches(distinct, items, items).pairs.filter((pair) => {
    if (taken.has(pair.beforeId) || taken.has(pair.afterId)) return false;
    taken.add(pair.beforeId).add(pair.afterId);
    return true;
  });
  return { pairs, soloIds: soloIdsBesides(items, pairs) };
}

export async function aiPairPhotos(items: PhotoMatchItem[]): Promise<PhotoPairing> {
  if (items.length < 2) return allSolo(items);
  await fillPhotoMeta(items);
  const split = splitByRole(items);
  const { befores, afters, breakdown } = split;
  if (befores.length === 0 && afters.length === 0) return freeMatching(items);
  if (befores.length === 0 || afters.length === 0) return oneSidedPairing(items, split);

  const passes = runPairingPasses(befores, afters);
  const freeBefores = befores.filter((item) => !passes.used.has(item.id));
  const freeAfters = afters.filter((item) => !passes.used.has(item.id));
  const aiPairs: PhotoPair[] = [];
  let scenes: unknown;
  let limitNote = '';
  if (freeBefores.length > 0 && freeAfters.length > 0) {
    if (items.some(hasPosition)) {
      for (const group of passes.ambiguous) {
        const size = group.befores.length + group.afters.length;
        if (size > MAX_LOCATION_GROUP) {
          limitNote = `one location has ${size} candidate photos — too many to match reliably; pair those manually.`;
        } else {
          aiPairs.push(...(await aiMatchAtLocation(group.befores, group.afters)));
        }
      }
      const unplacedBefores = freeBefores.filter((item) => !hasPosition(item));
      const unplacedAfters = freeAfters.filter((item) => !hasPosition(item));
      const unplaced = unplacedBefores.length + unplacedAfters.length;
      if (unplacedBefores.length > 0 && unplacedAfters.length > 0) {
        if (unplaced <= MAX_UNPLACED)
          aiPairs.push(...(await aiMatchAtLocation(unplacedBefores, unplacedAfters)));
        else
          limitNote = `${unplaced} photos without GPS is too many for one AI pass — they're solo.`;
      }
    } else {
      const free = freeBefores.length + freeAfters.length;
      if (free <= MAX_UNPLACED) {
        const matched = await aiMatchAndGroup(freeBefores, freeAfters);
        aiPairs.push(...matched.pairs);
        scenes = matched.scenes;
      } else {
        limitNote =
          `${free} photos without GPS is too many for one AI pass (max 120) — they're solo; pair the important ` +
          'ones manually.';
      }
    }
  }

  const pairs = [...passes.pairs, ...aiPairs];
  const soloIds = soloIdsBesides(items, pairs);
  const orderedIds =
    orderByTimeAndPlace(items, pairs) ??
    orderByScenes(scenes, items, freeBefores, freeAfters, aiPairs);
  const gps = passes.pairs.length;
  const note =
    pairs.length === 0
      ? `No confident before/after matches (${breakdown}) — everything is solo. ` +
        (limitNote || 'Pair anything you know belongs together manually.')
      : `${gps} ${gps === 1 ? 'pair' : 'pairs'} matched by GPS, ${aiPairs.length} by AI, ${soloIds.length} solo ` +
        `(${breakdown}).` +
        (limitNote ? ` ${limitNote}` : ' Review and adjust anything off.');
  return { pairs, soloIds, orderedIds, note };
}
