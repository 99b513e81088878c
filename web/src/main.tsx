import '@fontsource-variable/inter';
import './app/styles.css';
// The host delivers events by calling the bridge's global dispatcher, which
// must exist from the page's start.
import './native';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { ErrorBoundary } from './app/ErrorBoundary';

const rootElement = document.getElementById('root');
if (!rootElement) throw new Error('The page has no element with the id "root"');

createRoot(rootElement).render(
  <StrictMode>
    <ErrorBoundary>
      <App />
    </ErrorBoundary>
  </StrictMode>,
);
