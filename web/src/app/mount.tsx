// Named before anything writes a PDF.
import './writerEntry';
import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';

/** Renders the application into the page's root element. */
export function mountApp(): void {
  const rootElement = document.getElementById('root');
  if (!rootElement) throw new Error('The page has no element with the id "root"');
  // The first render is the blank surface; done at once, its effects ask for the stored state before the
  // page first yields, instead of a task or two later.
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
}
