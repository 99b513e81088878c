import { describe, expect, it } from 'vitest';
import type { Annot } from '../../markup';
import { commitLabel, commitTextBox, labelAnchor } from './commits';

// Every character 6 pt wide: "aaaa bbbb" is 54 pt.
const measure = (text: string) => 6 * text.length;
const base = { id: 'a-1', page: 1, color: '#111827', opacity: 1 };
const textBox: Annot = {
  ...base,
  type: 'text',
  x: 10,
  y: 10,
  w: 60,
  h: 30,
  fontSize: 10,
  text: '',
};

describe('committing a text box', () => {
  it.each([
    ['one short line', 'hello', 16],
    ['two typed lines', 'one\ntwo', 27],
    // Wrapped in its 60 pt: "aaaa bbbb" | "cccc dddd" | "eeee" — three lines with no break typed.
    ['a line that wraps to three', 'aaaa bbbb cccc dddd eeee', 40],
  ])('is as tall as %s', (_, text, h) => {
    expect(commitTextBox(textBox, text, measure)).toEqual({ kind: 'update', patch: { text, h } });
  });

  it('wraps a leader within its inner width', () => {
    const leader: Annot = {
      ...base,
      type: 'leader',
      x: 0,
      y: 0,
      w: 68,
      h: 44,
      tipX: 0,
      tipY: 0,
      strokeWidth: 2,
      fontSize: 10,
      text: '',
    };
    expect(commitTextBox(leader, 'aaaa bbbb cccc', measure)).toMatchObject({ patch: { h: 27 } });
  });

  it('deletes an emptied box, keeps an unchanged fitted one, and gives a note any text', () => {
    expect(commitTextBox(textBox, '  \n ', measure)).toEqual({ kind: 'delete' });
    expect(commitTextBox({ ...textBox, text: 'hi', h: 16 }, 'hi', measure)).toEqual({
      kind: 'none',
    });
    const note: Annot = { ...base, type: 'note', x: 0, y: 0, text: 'old' };
    expect(commitTextBox(note, '', measure)).toEqual({ kind: 'update', patch: { text: '' } });
  });
});

describe('committing a label', () => {
  const callout: Annot = {
    ...base,
    type: 'callout',
    shape: 'circle',
    x: 0,
    y: 0,
    w: 40,
    h: 20,
    label: 'A1',
    labelDx: 10,
    labelDy: -30,
    strokeWidth: 3,
  };
  const measureMarkup: Annot = { ...base, type: 'measure', points: [0, 0, 100, 0], strokeWidth: 2 };

  it('stores callout labels trimmed in capitals and measure labels trimmed as typed', () => {
    expect(commitLabel(callout, '  gate b ')).toEqual({ label: 'GATE B' });
    expect(commitLabel(callout, 'a1')).toBeNull();
    expect(commitLabel(measureMarkup, '  North fence ')).toEqual({ label: 'North fence' });
  });

  it('places the editor on the label pill', () => {
    expect(labelAnchor(callout)).toEqual([30, -20]);
    expect(labelAnchor(measureMarkup)).toEqual([50, 0]);
  });
});
