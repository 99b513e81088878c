import '@fontsource-variable/inter';
import './app/styles.css';
// The host delivers events by calling the bridge's global dispatcher, which
// must exist from the page's start.
import './native';
import { subscribeWindowListeners } from './app/windowListeners';

// The first script holds the bridge and the window's listeners only, so the
// window answers the host as early as it can; React and the application load
// after them and mount on the blank surface the stylesheet already paints.
subscribeWindowListeners();
import('./app/mount').then(
  (m) => m.mountApp(),
  (error: unknown) => console.error('The application did not load', error),
);
