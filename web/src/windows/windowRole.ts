import { currentWindow } from '../native';

/** True in the window labelled "main"; read once when the page loads. */
export const isMainWindow = (() => {
  try {
    return currentWindow.label === 'main';
  } catch {
    return false;
  }
})();
