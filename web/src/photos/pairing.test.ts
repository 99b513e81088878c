import { describe, expect, it } from 'vitest';
import {
  autoPairPhotos,
  distanceMeters,
  fillPhotoMeta,
  itemNumberFromName,
  orderByTimeAndPlace,
  photoRoleFromName,
  runPairingPasses,
  splitByRole,
  type PhotoMatchItem,
} from './pairing';

const BASE = { lat: 45.5, lon: -122.6 };
const METRE = 1 / 111_194.93; // degrees of latitude on the 6,371 km sphere

/** A photo `north` metres from the base point (no position when north is null), taken at minute `minute`. */
function photo(id: string, north: number | null, minute?: number): PhotoMatchItem {
  const meta: PhotoMatchItem['meta'] = {};
  if (north !== null) Object.assign(meta, { lat: BASE.lat + north * METRE, lon: BASE.lon });
  if (minute !== undefined) meta.takenAt = Date.UTC(2024, 4, 1, 9, minute);
  return { id, label: id, path: `/photos/${id}`, meta };
}

describe('names', () => {
  it.each([
    ['IMG_PRE1.jpg', 'before'],
    ['prepare.jpg', null],
    ['Kitchen Demo 2.JPG', 'before'],
    ['roof-closeout.jpg', 'after'],
    ['pre_and_post.jpg', 'before'],
    ['completed3.jpg', 'after'],
    ['postcard.jpg', null],
  ])('%s reads as %s', (name, role) => {
    expect(photoRoleFromName(name)).toBe(role);
  });

  it.each([
    ['site_007_pre_a.jpg', '7'],
    ['roof_012_pre_1.jpg', '12'],
    ['roof_1234_pre_1.jpg', null],
    ['roof_12_pre.jpg', null],
  ])('%s has item number %s', (name, number) => {
    expect(itemNumberFromName(name)).toBe(number);
  });

  it('measures by the haversine on the 6,371 km sphere', () => {
    expect(distanceMeters(0, 0, 0, 1)).toBeCloseTo(111_194.93, 1);
  });
});

describe('runPairingPasses', () => {
  const passes = (items: PhotoMatchItem[]) => {
    const { befores, afters } = splitByRole(items);
    return runPairingPasses(befores, afters);
  };

  it('pairs by item number without any position', () => {
    const items = [photo('roof_012_pre_1.jpg', null), photo('roof_12_post_2.jpg', null)];
    expect(passes(items).pairs).toEqual([
      { beforeId: 'roof_012_pre_1.jpg', afterId: 'roof_12_post_2.jpg' },
    ]);
  });

  it('pairs mutual nearest photos when the runner-up is far enough', () => {
    const items = [photo('a_pre.jpg', 15), photo('b_pre.jpg', -30), photo('x_post.jpg', 0)];
    expect(passes(items).pairs).toEqual([{ beforeId: 'a_pre.jpg', afterId: 'x_post.jpg' }]);
  });

  it('leaves a close runner-up as one ambiguous location group', () => {
    const items = [photo('a_pre.jpg', 0), photo('b_pre.jpg', 2), photo('x_post.jpg', -4)];
    const result = passes(items);
    expect(result.pairs).toEqual([]);
    expect(
      result.ambiguous.map((g) => [g.befores.map((p) => p.id), g.afters.map((p) => p.id)]),
    ).toEqual([[['a_pre.jpg', 'b_pre.jpg'], ['x_post.jpg']]]);
    expect(result.used.size).toBe(0);
  });

  it('pairs a location group of exactly one before and one after', () => {
    // The runner-up 25 m off is too near for mutual nearest, but lies outside the group.
    const items = [photo('b_pre.jpg', 0), photo('c_pre.jpg', 40), photo('a_post.jpg', 15)];
    const result = passes(items);
    expect(result.pairs).toEqual([{ beforeId: 'b_pre.jpg', afterId: 'a_post.jpg' }]);
    expect(result.ambiguous).toEqual([]);
  });

  it('merges groups that a later photo joins', () => {
    const result = passes([
      photo('c_pre', 0),
      photo('d_pre', 15),
      photo('c_post', 30),
      photo('e_post', 8),
    ]);
    expect(result.pairs).toEqual([]);
    expect(result.ambiguous.map((g) => [g.befores.length, g.afters.length])).toEqual([[2, 2]]);
  });
});

describe('orderByTimeAndPlace', () => {
  it('orders pairs by their earlier time, attaches near photos and puts the undated last', () => {
    const items = [
      photo('late_pre', 500, 30),
      photo('late_post', 500, 40),
      photo('early_pre', 0, 10),
      photo('early_post', 0, 50),
      photo('near_early', 30, 5),
      photo('far', 5000, 1),
      photo('undated', null),
    ];
    const pairs = [
      { beforeId: 'late_pre', afterId: 'late_post' },
      { beforeId: 'early_pre', afterId: 'early_post' },
    ];
    expect(orderByTimeAndPlace(items, pairs)).toEqual([
      'early_pre',
      'early_post',
      'near_early',
      'late_pre',
      'late_post',
      'far',
      'undated',
    ]);
  });

  it('gives no order when nothing is dated or placed', () => {
    expect(orderByTimeAndPlace([photo('a', null), photo('b', null)], [])).toBeUndefined();
  });
});

describe('autoPairPhotos', () => {
  it('tells why nothing pairs for one photo, neutral names and one-sided sets', async () => {
    expect(await autoPairPhotos([photo('only_pre.jpg', 0)])).toEqual({
      pairs: [],
      soloIds: ['only_pre.jpg'],
    });
    const neutral = await autoPairPhotos([photo('b.jpg', 0, 9), photo('a.jpg', 0, 3)]);
    expect(neutral.orderedIds).toEqual(['a.jpg', 'b.jpg']);
    expect(neutral.note).toBe(
      "These filenames don't say PRE/POST (filenames: 0 PRE, 0 POST, 2 unmarked) — nothing to match on " +
        'without AI. Try AI pair, or rename with pre/post.',
    );
    const posts = await autoPairPhotos([photo('x_post.jpg', 0), photo('y.jpg', 0)]);
    expect(posts.note).toBe(
      'No pairs possible — filenames: 0 PRE, 1 POST, 1 unmarked. Without any PRE photos there is nothing ' +
        'to match the POST/completion shots against, so everything is solo.',
    );
  });

  it('counts GPS pairs and solos in its note', async () => {
    const items = [photo('a_pre.jpg', 0), photo('a_post.jpg', 1), photo('z.jpg', 900)];
    const result = await autoPairPhotos(items);
    expect(result.pairs).toEqual([{ beforeId: 'a_pre.jpg', afterId: 'a_post.jpg' }]);
    expect(result.soloIds).toEqual(['z.jpg']);
    expect(result.note).toBe(
      '1 pair matched by GPS (filenames: 1 PRE, 1 POST, 1 unmarked), 1 unpaired — AI pair can try the rest by sight.',
    );
  });

  it('reads missing metadata once per file and treats an unreadable file as empty', async () => {
    const reads: string[] = [];
    const items: PhotoMatchItem[] = [
      { id: 'a', label: 'a', path: '/a', meta: { takenAt: 1 } },
      { id: 'b', label: 'b', path: '/missing' },
    ];
    await fillPhotoMeta(items, (path) => {
      reads.push(path);
      return Promise.reject(new Error('no such file'));
    });
    expect(reads).toEqual(['/missing']);
    expect(items[1]!.meta).toEqual({});
  });
});
