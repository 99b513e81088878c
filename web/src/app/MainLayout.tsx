import { wordmarkFor, type Theme } from './theme';

/** The workspace frame: the top bar over the area that holds the documents. */
export function MainLayout({ theme }: { theme: Theme }) {
  return (
    <div className="flex h-full flex-col bg-surface-1 text-ink">
      <header className="flex h-9 shrink-0 items-center border-b border-edge bg-surface-0 px-2">
        <img src={wordmarkFor(theme)} alt="Korvenast" draggable={false} className="h-6 w-auto" />
      </header>
      <main className="min-h-0 flex-1" />
    </div>
  );
}
