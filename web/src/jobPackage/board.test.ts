import { describe, expect, it } from 'vitest';
import {
  applyPhotoPairing,
  captionTasks,
  moveSet,
  pairLabels,
  pairPhotos,
  removePhoto,
  roleText,
} from './board';
import { packageFileName, photoSets, type PackageItem } from './items';

const photo = (id: string, extra: Partial<PackageItem> = {}): PackageItem => ({
  id,
  kind: 'photo',
  path: `/p/${id}.jpg`,
  label: id,
  ...extra,
});
const ids = (photos: readonly PackageItem[]) => photos.map((p) => p.id).join('');
const roles = (photos: readonly PackageItem[]) => {
  const labels = pairLabels(photos);
  return photos.map((p) => roleText(p, labels.get(p.id)));
};

describe('the photo board', () => {
  const abcd = ['A', 'B', 'C', 'D'].map((id) => photo(id));

  it('pairs a photo with a far one, moving it next to its partner and freeing old partners', () => {
    expect(roles(abcd)).toEqual(Array(4).fill('Unpaired · shares page'));
    const paired = pairPhotos(abcd, 'A', 'D');
    expect(ids(paired)).toBe('ADBC');
    expect(roles(paired).slice(0, 2)).toEqual(['Pair 1 · Before', 'Pair 1 · After']);
    expect(photoSets(paired).map(ids)).toEqual(['AD', 'BC']);
    // A third photo breaks the pair: D is unpaired again.
    const repaired = pairPhotos(paired, 'A', 'C');
    expect(repaired.find((p) => p.id === 'D')).not.toHaveProperty('pairId');
    expect(removePhoto(repaired, 'A').find((p) => p.id === 'C')).not.toHaveProperty('pairId');
  });

  it('moves whole sets and gives a photo whose partner is gone a set of its own', () => {
    const paired = pairPhotos(abcd, 'C', 'D');
    expect(ids(moveSet(paired, 'D', -1))).toBe('CDAB');
    expect(
      photoSets([photo('X', { pairId: 'gone', pairRole: 'after' }), photo('Y')]).map(ids),
    ).toEqual(['X', 'Y']);
  });

  it('applies a pairing: pairs together before first, the rest standalone, the layout switched', () => {
    const result = applyPhotoPairing(
      abcd,
      { pairs: [{ beforeId: 'D', afterId: 'B' }], soloIds: ['A', 'C'] },
      'grid',
    );
    expect(ids(result.photos)).toBe('ADBC');
    expect(result.layout).toBe('before-after');
    expect(roles(result.photos)).toEqual([
      'Not a pair',
      'Pair 2 · Before',
      'Pair 2 · After',
      'Not a pair',
    ]);
    const none = applyPhotoPairing(abcd, { pairs: [], soloIds: ['A', 'B', 'C', 'D'] }, 'grid');
    expect(none.layout).toBe('grid');
    expect(none.photos.every((p) => p.standalone)).toBe(true);
  });

  it('asks one caption for a pair without captions, one for each other photo without one', () => {
    const list = [...pairPhotos(abcd, 'A', 'B'), photo('E', { caption: 'done' })];
    const tasks = captionTasks(list.map((p) => (p.id === 'D' ? { ...p, caption: ' ' } : p)));
    expect(
      tasks.map((t) => (t.kind === 'pair' ? `${t.before.id}+${t.after.id}` : t.photo.id)),
    ).toEqual(['A+B', 'C', 'D']);
  });

  it.each([
    [' Maple: Roof/Deck ', '', 'Maple Roof Deck - Closeout Packet.pdf'],
    ['', 'CLM*7', 'CLM 7 - Closeout Packet.pdf'],
    ['  ', '', 'Closeout Packet - Closeout Packet.pdf'],
  ])('names the package for job %j and claim %j', (jobName, claimNumber, name) => {
    const meta = {
      packageType: 'closeout' as const,
      jobName,
      claimNumber,
      jobAddress: '',
      customer: '',
      preparedBy: '',
    };
    expect(packageFileName(meta)).toBe(name);
  });
});
