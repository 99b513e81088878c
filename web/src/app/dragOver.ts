// Whether files from the system are dragged over the window: set by the
// window's drop listeners from the page's start, shown by the workspace.

import { createStore } from 'zustand/vanilla';

export const dragOverStore = createStore<{ over: boolean }>(() => ({ over: false }));
