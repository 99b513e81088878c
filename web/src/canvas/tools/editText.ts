// Edit text: the page's text blocks outlined, a press opening a block's
// editor; the session is the page's (textedit/useEditText).

import type { CanvasTool } from './tool';

export const editTextTool: CanvasTool = {
  markups: 'none',
  cursor: 'text',
  editsPageText: true,
  press: (run, _at, event) => run.editText.press(event),
  move: (run, _at, event) => run.editText.move(event),
  leave: (run) => run.editText.leave(),
};
