import { describe, expect, it } from 'vitest';
import type { Annot, TextEditAnnot } from '../../markup';
import type { PageTextBlock } from '../textedit/textBlocks';
import {
  commitLabel,
  commitTextBlock,
  commitTextBox,
  commitTextEdit,
  labelAnchor,
} from './commits';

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
    expect(labelAnchor(callout, 1)).toEqual([30, -20]);
    expect(labelAnchor(measureMarkup, 1)).toEqual([50, 0]);
    // The crane's pill hangs 0.62 × its 72 pt icon below the centre, 18 px high at every zoom.
    const crane: Annot = {
      ...base,
      type: 'crane',
      cx: 500,
      cy: 400,
      r1: 300,
      r2: 420,
      strokeWidth: 4,
    };
    expect(labelAnchor(crane, 1)).toEqual([500, 400 + 44.64 + 9]);
    expect(labelAnchor(crane, 0.25)).toEqual([500, 400 + 44.64 + 36]);
  });
});

// 5.5 pt a character at the block's 10 pt: the 100 pt block holds 18 characters a line.
const blockMeasure = (text: string) => 5.5 * text.length;
const block: PageTextBlock = {
  id: 'b-0',
  text: 'Pour slab\nat noon',
  x: 50,
  y: 100,
  w: 100,
  h: 24,
  fontSize: 10,
  baseline: 8,
  fontFamily: 'times',
  bold: true,
  italic: false,
  lineHeight: 12,
  lineCount: 2,
};
const open = { block, bg: '#fafafa', color: '#202020' };

describe('committing a page-text block', () => {
  it('adds nothing for the text unchanged or with only trailing white space added', () => {
    expect(commitTextBlock(open, 'Pour slab\nat noon', 1, blockMeasure)).toBeNull();
    expect(commitTextBlock(open, 'Pour slab\nat noon \n', 1, blockMeasure)).toBeNull();
  });

  it('covers the block, padded, with the new text on its first baseline in its font and colours', () => {
    expect(commitTextBlock(open, 'Pour slab at six', 3, blockMeasure)).toMatchObject({
      page: 3,
      type: 'textedit',
      color: '#202020',
      bg: '#fafafa',
      opacity: 1,
      x: 48.5,
      y: 98.5,
      w: 103,
      h: 27,
      text: 'Pour slab at six',
      fontSize: 10,
      lineHeight: 12,
      fontFamily: 'times',
      bold: true,
      baseline: 9.5,
      indent: 1.5,
    });
  });

  it('wraps longer text at words to the block’s width and grows the patch downward', () => {
    const annot = commitTextBlock(
      open,
      'Pour the east slab at six with pump truck two',
      1,
      blockMeasure,
    )!;
    expect(annot.text).toBe('Pour the east slab\nat six with pump\ntruck two');
    // Baseline 8, two more lines of 12 and a quarter of the size below: 34.5, padded by 1.5 twice.
    expect(annot.h).toBeCloseTo(37.5);
    const narrow = commitTextBlock(
      { ...open, block: { ...block, w: 10 } },
      'Reinforcement ok',
      1,
      blockMeasure,
    )!;
    expect(narrow.text).toBe('Reinforcement\nok');
  });

  it('never wraps a line left as it was, though its new face runs wider than the page’s', () => {
    // "Pour slab" is 49.5 pt in the face written, beyond the 40 pt the page's face took.
    const tight = { ...open, block: { ...block, w: 40 } };
    const annot = commitTextBlock(tight, 'Pour slab\nat six and on', 1, blockMeasure)!;
    expect(annot.text).toBe('Pour slab\nat six\nand on');
    expect(annot.w).toBeCloseTo(52.5);
    expect(commitTextEdit({ ...annot, id: 'a-te' }, 'Pour slab\nat six', blockMeasure)).toEqual({
      text: 'Pour slab\nat six',
      h: annot.h,
    });
  });

  it('turns an emptied block into a bare background patch', () => {
    expect(commitTextBlock(open, ' \n ', 1, blockMeasure)).toMatchObject({
      text: '',
      h: 27,
      bg: '#fafafa',
    });
  });
});

describe('committing a stored textedit patch', () => {
  const patch: TextEditAnnot = {
    ...commitTextBlock(open, 'Pour slab at six', 1, blockMeasure)!,
    id: 'a-te',
  };

  it('rewraps to the inner width and grows, never shrinks, the patch', () => {
    expect(commitTextEdit(patch, 'Pour slab at six ', blockMeasure)).toBeNull();
    expect(
      commitTextEdit(patch, 'Pour the east slab at six with pump truck two', blockMeasure),
    ).toEqual({
      text: 'Pour the east slab\nat six with pump\ntruck two',
      // Baseline 9.5, two more lines of 12, 2.5 below the last one, and the indent.
      h: 37.5,
    });
    expect(commitTextEdit(patch, 'Pour the east slab at six', blockMeasure)).toMatchObject({
      h: 27,
    });
    expect(commitTextEdit({ ...patch, h: 40 }, 'Short', blockMeasure)).toEqual({
      text: 'Short',
      h: 40,
    });
    expect(commitTextEdit(patch, '', blockMeasure)).toEqual({ text: '', h: 27 });
  });
});
