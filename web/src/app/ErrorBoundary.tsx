import { Component, type ErrorInfo, type ReactNode } from 'react';

interface State {
  error: Error | null;
}

/** Shows the error screen in place of a window whose components failed to render. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('Unhandled UI error', error, info.componentStack);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="grid h-full place-items-center bg-surface-1 p-8 text-ink">
        <div className="flex w-full max-w-2xl flex-col gap-4 rounded-xl border border-edge bg-surface-2 p-6 shadow-xl">
          <h1 className="text-lg font-semibold">Something went wrong</h1>
          <pre className="max-h-80 overflow-auto rounded-md bg-surface-1 p-3 text-xs whitespace-pre-wrap text-ink-muted select-text">
            {`${error.message}\n\n${error.stack ?? ''}`}
          </pre>
          <button
            type="button"
            className="self-start rounded-md bg-accent px-4 py-2 font-semibold text-accent-ink hover:bg-accent-hover"
            onClick={() => window.location.reload()}
          >
            Reload Korvenast
          </button>
        </div>
      </div>
    );
  }
}
