import { describe, expect, it } from 'vitest';
import { keyCommand, type KeyPress } from './keyboard';

const press = (key: string, mods: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe('keyCommand', () => {
  it.each([
    [press('Escape'), false, 'escape'],
    [press('O', { ctrlKey: true, shiftKey: true }), false, 'open'],
    [press('z', { ctrlKey: true }), false, 'undo'],
    [press('Z', { ctrlKey: true, shiftKey: true }), false, 'redo'],
    [press('y', { ctrlKey: true }), false, 'redo'],
    [press('s', { ctrlKey: true }), true, 'save'],
    [press('S', { ctrlKey: true, shiftKey: true }), false, 'saveAs'],
    [press('Tab', { ctrlKey: true, shiftKey: true }), false, 'previousTab'],
    [press('+', { ctrlKey: true, shiftKey: true }), false, 'zoomIn'],
    [press('-', { ctrlKey: true }), true, 'zoomOut'],
    [press('o', { ctrlKey: true, altKey: true }), false, null],
    [press('o'), false, null],
    // Undo and redo in a text field are the field's own.
    [press('z', { ctrlKey: true }), true, null],
    [press('y', { ctrlKey: true }), true, null],
  ] as const)('%o in a text field: %s gives %s', (key, inTextField, command) => {
    expect(keyCommand(key, inTextField)).toBe(command);
  });
});
