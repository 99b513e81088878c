import { beforeEach, describe, expect, it } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { keyCommand, type KeyPress } from './keyCommands';
import { runKeyCommand } from './keyboard';

const press = (key: string, mods: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key,
  code: '',
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe('keyCommand', () => {
  it.each([
    [press('Escape'), false, 'escape'],
    [press('F1'), false, 'help'],
    [press('F1', { ctrlKey: true }), true, 'help'],
    [press('O', { ctrlKey: true, shiftKey: true }), false, 'open'],
    [press('z', { ctrlKey: true }), false, 'undo'],
    [press('Z', { ctrlKey: true, shiftKey: true }), false, 'redo'],
    [press('y', { ctrlKey: true }), false, 'redo'],
    [press('s', { ctrlKey: true }), true, 'save'],
    [press('S', { ctrlKey: true, shiftKey: true }), false, 'saveAs'],
    [press('Tab', { ctrlKey: true, shiftKey: true }), false, 'previousTab'],
    // WebKitGTK's names for Shift+Tab (ISO_Left_Tab) and keys of layouts it cannot name.
    [press('Unidentified', { code: 'Tab', ctrlKey: true, shiftKey: true }), false, 'previousTab'],
    [press('Unidentified', { code: 'Tab', ctrlKey: true }), false, 'nextTab'],
    [press('Unidentified', { code: 'KeyS', ctrlKey: true }), false, 'save'],
    [press('Unidentified', { code: 'Equal', ctrlKey: true }), false, 'zoomIn'],
    [press('Unidentified', { code: 'Digit0', ctrlKey: true }), false, 'fitPage'],
    [press('+', { ctrlKey: true, shiftKey: true }), false, 'zoomIn'],
    [press('-', { ctrlKey: true }), true, 'zoomOut'],
    [press('B', { ctrlKey: true }), true, 'toggleSidebar'],
    [press('o', { ctrlKey: true, altKey: true }), false, null],
    [press('o'), false, null],
    [press('g'), false, 'toggleGrid'],
    [press('G', { shiftKey: true }), false, 'toggleGrid'],
    [press('g'), true, null],
    // Undo and redo in a text field are the field's own.
    [press('z', { ctrlKey: true }), true, null],
    [press('y', { ctrlKey: true }), true, null],
  ] as const)('%o in a text field: %s gives %s', (key, inTextField, command) => {
    expect(keyCommand(key, inTextField)).toBe(command);
  });
});

describe('Help and Escape', () => {
  beforeEach(() => {
    fakeIpc();
    useAppStore.setState({ helpOpen: false });
    useAnnotStore.getState().setTool('select');
  });

  it('F1 opens Help and keeps it open when pressed again', () => {
    runKeyCommand('help');
    runKeyCommand('help');
    expect(useAppStore.getState().helpOpen).toBe(true);
  });

  it('Escape with Help open only closes Help, even while a tool is armed', () => {
    useAnnotStore.getState().setTool('highlight');
    runKeyCommand('help');
    runKeyCommand('escape');
    expect(useAppStore.getState().helpOpen).toBe(false);
    expect(useAnnotStore.getState().tool).toBe('highlight');
    runKeyCommand('escape');
    expect(useAnnotStore.getState().tool).toBe('select');
  });
});
