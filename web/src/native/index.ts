// The page's one way to the host. Everything else in the page imports from
// here; tests fake this module.

export { appVersion } from './app';
export {
  loadAppData,
  loadAppDataRecord,
  saveAppData,
  type AppDataRecord,
  type SaveAppDataOptions,
} from './appData';
export {
  ask,
  message,
  openDialog,
  saveDialog,
  type FileFilter,
  type MessageButtons,
  type MessageKind,
  type MessageOptions,
  type OpenDialogOptions,
  type SaveDialogOptions,
} from './dialog';
export { emit, emitTo, listen, type EventHandler, type UnlistenFn } from './events';
export { getFileSize, isRegularFile, packageItemRefusal, readFileBytes, writeBytes } from './files';
export { CHUNK_BYTES, sendInChunks, utf8Chunks } from './chunks';
export { EncodedJson, invoke, type InvokeArgs, type InvokeOptions } from './invoke';
export {
  cancelJob,
  cancelRequested,
  cleanupJob,
  isCancelled,
  isToolUnavailable,
  jobPath,
  newJobId,
  onJobProgress,
  readJobFile,
  stageBytes,
  type JobHandle,
  type JobProgress,
} from './jobs';
export { openUrl, revealItemInDir } from './opener';
export { printPdfFile } from './print';
export {
  checkForUpdate,
  downloadAndInstallUpdate,
  restartProgram,
  type UpdateOffer,
} from './updater';
export {
  createWebviewWindow,
  currentWindow,
  getAllWindows,
  NativeWindow,
  setOpenFiles,
  takePageRecovery,
  type CloseRequestedEvent,
  type CloseRequestedHandler,
  type DragDropEvent,
  type PhysicalPosition,
  type PhysicalSize,
  type WebviewWindowOptions,
} from './window';
