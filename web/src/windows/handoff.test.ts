import { describe, expect, it } from 'vitest';
import { decodeHandoff, encodeHandoff, type TabHandoff } from './handoff';

describe('hand-off encoding', () => {
  it('round-trips names outside ASCII in the URL-safe alphabet without padding', () => {
    const handoff: TabHandoff = {
      name: 'Bürogebäude ✓ ~~~>>>???.pdf',
      path: '/home/site/Bürogebäude.pdf',
      dirty: true,
      page: 7,
      jobId: 'job-0123',
      file: '/run/korvenast-jobs/job-0123/handoff.pdf',
    };
    const encoded = encodeHandoff(handoff);
    expect(encoded).toMatch(/^[A-Za-z0-9_-]+$/);
    expect(decodeHandoff(encoded)).toEqual(handoff);
  });

  it.each([
    ['not base64', '!!!'],
    ['not JSON', btoa('{name:').replace(/=+$/, '')],
    ['not UTF-8', btoa('\xff\xfe').replace(/=+$/, '')],
    ['missing fields', btoa(JSON.stringify({ name: 'a.pdf' })).replace(/=+$/, '')],
    [
      'a wrong type',
      btoa(JSON.stringify({ name: 'a', path: '', dirty: 'yes' })).replace(/=+$/, ''),
    ],
  ])('yields nothing for %s', (_, encoded) => {
    expect(decodeHandoff(encoded)).toBeNull();
  });
});
