import '@fontsource-variable/inter';
import './app/styles.css';
// The host delivers events by calling the bridge's global dispatcher, which
// must exist from the page's start.
import './native';
// Named before anything writes a PDF.
import './app/writerEntry';
import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { ErrorBoundary } from './app/ErrorBoundary';

const rootElement = document.getElementById('root');
if (!rootElement) throw new Error('The page has no element with the id "root"');

// The first render is the blank surface; done at once, its effects subscribe the window's listeners
// before the page first yields, instead of a task or two later.
const root = createRoot(rootElement);
flushSync(() =>
  root.render(
    <StrictMode>
      <ErrorBoundary>
        <App />
      </ErrorBoundary>
    </StrictMode>,
  ),
);
