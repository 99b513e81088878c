// The document operations the workspace calls: page edits, undo and redo
// of the tab's edit history, and saving.

export {
  cropPages,
  deletePages,
  extractPagesBytes,
  insertBlankAfter,
  reorderPages,
  rotatePages,
  targetPages,
  uncropPages,
} from './pages/pageOps';
export { redo, transaction, undo } from './history';
export { currentBytes } from './registry';
export { buildSaveBytes, flattenAndSaveAs, saveDoc, saveDocAs } from './save/saving';
