import { beforeEach, describe, expect, it, vi } from 'vitest';
import { aiPairPhotos, orderByScenes, validateAiMatches } from './aiPairing';
import { captionPhotoPair, parseAiJson, singleCaptionPrompt } from './captions';
import type { PhotoMatchItem } from './pairing';

const ai = vi.hoisted(() => ({
  replies: [] as string[],
  requests: [] as { content: unknown[]; maxTokens?: number }[],
}));

vi.mock('../ai/client', () => ({
  askAiOnce: (content: unknown[], maxTokens?: number) => {
    ai.requests.push({ content, maxTokens });
    return Promise.resolve(ai.replies.shift() ?? '{}');
  },
  askAiAboutImage: () => Promise.reject(new Error('not used here')),
}));
vi.mock('./photoImages', () => ({
  CAPTION_LONG_SIDE: 800,
  PAIRING_LONG_SIDE: 384,
  photoImageBlock: (path: string, longSide: number) =>
    Promise.resolve({
      type: 'image',
      source: { type: 'base64', media_type: 'image/jpeg', data: `${path}@${longSide}` },
    }),
}));

const METRE = 1 / 111_194.93;
const item = (label: string, north?: number): PhotoMatchItem => ({
  id: label,
  label,
  path: `/job/${label}`,
  meta: north === undefined ? {} : { lat: 45 + north * METRE, lon: -122 },
});
/** The texts of a request's blocks. */
const textsOf = (content: unknown[]) =>
  (content as { type: string; text?: string }[])
    .filter((b) => b.type === 'text')
    .map((b) => b.text!);

beforeEach(() => {
  ai.replies = [];
  ai.requests = [];
});

describe('parseAiJson', () => {
  it.each([
    ['```json\n{"a":1}\n```', { a: 1 }],
    ['```JSON {"a":1}```', { a: 1 }],
    ['Here you go: {"a":{"b":2}} hope that helps', { a: { b: 2 } }],
    ['no json at all', null],
    ['} backwards {', null],
  ])('%s', (reply, parsed) => {
    expect(parseAiJson(reply)).toEqual(parsed);
  });
});

describe('validateAiMatches and orderByScenes', () => {
  const befores = ['b1', 'b2', 'b3'].map((id) => item(id));
  const afters = ['a1', 'a2', 'a3'].map((id) => item(id));

  it('keeps in-range integer matches, each photo once', () => {
    const matches = [
      { before: 2, after: 1 },
      { before: 2, after: 3 },
      { before: '1', after: 2 },
      { before: 4, after: 2 },
      { before: 1.5, after: 2 },
      { before: 3, after: 2 },
    ];
    expect(validateAiMatches(matches, befores, afters)).toEqual({
      pairs: [
        { beforeId: 'b2', afterId: 'a1' },
        { beforeId: 'b3', afterId: 'a2' },
      ],
      soloIds: ['b1', 'a3'],
    });
    expect(validateAiMatches(undefined, befores, afters).soloIds).toHaveLength(6);
  });

  it('orders by scenes with each AI pair together and the rest after', () => {
    const pairs = [{ beforeId: 'b2', afterId: 'a1' }];
    const order = orderByScenes(
      [{ photos: [' a1 ', 'B9', 7, 'b3'] }, { photos: ['B2', 'A3'] }],
      [...befores, ...afters],
      befores,
      afters,
      pairs,
    );
    expect(order).toEqual(['b2', 'a1', 'b3', 'a3', 'b1', 'a2']);
    expect(orderByScenes([], befores, befores, afters, pairs)).toBeUndefined();
  });
});

describe('aiPairPhotos', () => {
  it('asks once per ambiguous site and counts GPS and AI pairs', async () => {
    // Five PRE and five POST at each of two sites 100 m apart, all at the site's one position.
    const items = [0, 100].flatMap((north) =>
      ['pre', 'post'].flatMap((role) =>
        [1, 2, 3, 4, 5].map((n) => item(`s${north}_${role}${n}.jpg`, north)),
      ),
    );
    ai.replies = [
      '{"matches":[{"before":1,"after":2}]}',
      '```json\n{"matches":[{"before":5,"after":5}]}\n```',
    ];
    const result = await aiPairPhotos(items);
    expect(ai.requests).toHaveLength(2);
    expect(ai.requests.map((r) => r.maxTokens)).toEqual([16384, 16384]);
    expect(textsOf(ai.requests[0]!.content).at(-1)).toMatch(
      /^These photos were all taken at the SAME location\. /,
    );
    expect(textsOf(ai.requests[0]!.content)).toContain('B5 (file: s0_pre5.jpg):');
    expect(result.pairs).toEqual([
      { beforeId: 's0_pre1.jpg', afterId: 's0_post2.jpg' },
      { beforeId: 's100_pre5.jpg', afterId: 's100_post5.jpg' },
    ]);
    expect(result.note).toBe(
      '0 pairs matched by GPS, 2 by AI, 16 solo (filenames: 10 PRE, 10 POST, 0 unmarked). Review and adjust anything off.',
    );
  });

  it('sends no location group over 60 photos and says so', async () => {
    const items = Array.from({ length: 61 }, (_, i) =>
      item(`p_${i < 30 ? 'pre' : 'post'}${i}.jpg`, 0),
    );
    const result = await aiPairPhotos(items);
    expect(ai.requests).toHaveLength(0);
    expect(result.soloIds).toHaveLength(61);
    expect(result.note).toBe(
      'No confident before/after matches (filenames: 30 PRE, 31 POST, 0 unmarked) — everything is solo. ' +
        'one location has 61 candidate photos — too many to match reliably; pair those manually.',
    );
  });

  it('matches and groups unplaced photos in one request, ordered by its scenes', async () => {
    const items = ['x_pre.jpg', 'y_pre.jpg', 'x_post.jpg', 'y_post.jpg'].map((label) =>
      item(label),
    );
    ai.replies = [
      '{"matches":[{"before":1,"after":1}],"scenes":[{"photos":["B2"]},{"photos":["A1"]}]}',
    ];
    const result = await aiPairPhotos(items);
    expect(textsOf(ai.requests[0]!.content).at(-1)).toMatch(/^Two tasks:/);
    expect(result.orderedIds).toEqual(['y_pre.jpg', 'x_pre.jpg', 'x_post.jpg', 'y_post.jpg']);
  });

  it('refuses over 120 unplaced photos without asking', async () => {
    const items = Array.from({ length: 121 }, (_, i) =>
      item(`p_${i % 2 ? 'pre' : 'post'}${i}.jpg`),
    );
    const result = await aiPairPhotos(items);
    expect(ai.requests).toHaveLength(0);
    expect(result.note).toContain(
      "121 photos without GPS is too many for one AI pass (max 120) — they're solo",
    );
  });

  it('quotes the reply it could not read', async () => {
    ai.replies = ['Sorry, I cannot see the photos.'];
    await expect(
      aiPairPhotos([item('a_pre.jpg'), item('a_post.jpg'), item('b_post.jpg')]),
    ).rejects.toThrow(
      `The AI reply wasn't usable JSON — try again. It said: "Sorry, I cannot see the photos."`,
    );
  });

  it('free-matches neutral names, dropping self pairs and photos already paired', async () => {
    const items = ['1.jpg', '2.jpg', '3.jpg', '4.jpg'].map((label) => item(label));
    ai.replies = [
      '{"pairs":[{"before":1,"after":1},{"before":1,"after":2},{"before":2,"after":3},{"before":3,"after":4}]}',
    ];
    expect(await aiPairPhotos(items)).toEqual({
      pairs: [
        { beforeId: '1.jpg', afterId: '2.jpg' },
        { beforeId: '3.jpg', afterId: '4.jpg' },
      ],
      soloIds: [],
    });
    expect(textsOf(ai.requests[0]!.content)[0]).toBe('Photo 1 (file: 1.jpg):');
    await expect(
      aiPairPhotos(Array.from({ length: 41 }, (_, i) => item(`${i}.jpg`))),
    ).rejects.toThrow(/free matching a set this big guesses badly/);
  });
});

describe('captions', () => {
  it('reads the role from the file name when none is given', () => {
    const prompt = singleCaptionPrompt({
      packageLabel: 'Closeout Packet',
      jobName: 'Hale',
      fileName: 'roof_post_3.jpg',
    });
    expect(prompt).toMatch(
      /^You caption jobsite photos for a construction Closeout Packet for "Hale"\. /,
    );
    expect(prompt).toContain(' This is a POST/completion photo:');
    expect(prompt).toContain(' The filename is "roof_post_3.jpg" — use its hints');
  });

  it('fails a pair caption whose reply lacks one side', async () => {
    ai.replies = ['{"before":"Cracked flashing at chimney"}', '{"before":" Old ","after":" New "}'];
    await expect(
      captionPhotoPair('/b.jpg', '/a.jpg', { packageLabel: 'Closeout Packet' }),
    ).rejects.toThrow("pair caption response wasn't usable");
    expect(await captionPhotoPair('/b.jpg', '/a.jpg', { packageLabel: 'Closeout Packet' })).toEqual(
      {
        before: 'Old',
        after: 'New',
      },
    );
    expect(ai.requests[0]!.maxTokens).toBe(3000);
  });
});
