// The document operations the workspace calls: page edits with their undo,
// and saving.

export {
  currentBytes,
  cropPages,
  deletePages,
  extractPagesBytes,
  insertBlankAfter,
  markUnsaved,
  redo,
  reorderPages,
  rotatePages,
  targetPages,
  uncropPages,
  undo,
} from './pages/pageOps';
export { buildSaveBytes, flattenAndSaveAs, saveDoc, saveDocAs, writeBytes } from './save/saving';
export { embedAnnots } from './save/embedAnnots';
