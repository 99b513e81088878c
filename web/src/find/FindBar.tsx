import { ChevronDown, ChevronUp, X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useDocStore } from '../stores/docStore';
import { countMatchesPerPage, normalizeQuery, pageOfMatch } from './search';
import { keyName } from '../ui/keys';

const SEARCH_DELAY_MS = 250;
const docs = () => useDocStore.getState();

const NO_RESULTS = { matchesPerPage: [], totalMatches: 0, currentMatch: -1 };

function counterText(searching: boolean, input: string, total: number, current: number): string {
  if (searching) return '…';
  if (total > 0) return `${current + 1} of ${total}`;
  return input.trim() !== '' ? '0 results' : '';
}

function BarButton(props: { title: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.title}
      onClick={props.onClick}
      className="grid size-7 shrink-0 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink"
    >
      {props.children}
    </button>
  );
}

/** The tab's find bar, floating at the top right of its pane while open. */
export function FindBar({ tabId }: { tabId: string }) {
  const open = useDocStore((state) => state.docs[tabId]?.search.open ?? false);
  const total = useDocStore((state) => state.docs[tabId]?.search.totalMatches ?? 0);
  const current = useDocStore((state) => state.docs[tabId]?.search.currentMatch ?? -1);
  const [input, setInput] = useState(() => docs().docs[tabId]?.search.query ?? '');
  const [searching, setSearching] = useState(false);
  const generation = useRef(0);
  const field = useRef<HTMLInputElement>(null);

  const step = useCallback(
    (delta: 1 | -1) => {
      const search = docs().docs[tabId]?.search;
      if (!search || search.totalMatches === 0) return;
      const next = (search.currentMatch + delta + search.totalMatches) % search.totalMatches;
      docs().patchSearch(tabId, { currentMatch: next });
      docs().requestScroll(tabId, pageOfMatch(search.matchesPerPage, next));
    },
    [tabId],
  );

  const close = useCallback(() => {
    generation.current++;
    setSearching(false);
    docs().patchSearch(tabId, { open: false, query: '', ...NO_RESULTS });
  }, [tabId]);

  useEffect(() => {
    if (!open) return;
    field.current?.focus();
    field.current?.select();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => {
      const mine = ++generation.current;
      const isCurrent = () => generation.current === mine;
      const query = normalizeQuery(input);
      if (query === '') {
        setSearching(false);
        docs().patchSearch(tabId, { query: '', ...NO_RESULTS });
        return;
      }
      setSearching(true);
      const pageCount = docs().docs[tabId]?.pageCount ?? 0;
      countMatchesPerPage(tabId, pageCount, query, isCurrent)
        .then((matchesPerPage) => {
          if (!matchesPerPage || !isCurrent()) return;
          setSearching(false);
          const totalMatches = matchesPerPage.reduce((sum, n) => sum + n, 0);
          docs().patchSearch(tabId, {
            query: input,
            matchesPerPage,
            totalMatches,
            currentMatch: totalMatches > 0 ? 0 : -1,
          });
          if (totalMatches > 0) docs().requestScroll(tabId, pageOfMatch(matchesPerPage, 0));
        })
        .catch((error: unknown) => {
          console.error('Find failed', error);
          if (isCurrent()) setSearching(false);
        });
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open, input, tabId]);

  // F3 and Escape act from anywhere in the window while the bar is open.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      const key = keyName(event);
      if (key === 'F3') {
        event.preventDefault();
        step(event.shiftKey ? -1 : 1);
      } else if (key === 'Escape') {
        close();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, step, close]);

  // A closed or abandoned bar stops any search still running.
  useEffect(() => () => void generation.current++, []);

  if (!open) return null;
  return (
    <div
      role="search"
      className="absolute top-2 right-6 z-20 flex items-center gap-1 rounded-lg border border-edge bg-surface-2 py-1 pr-1 pl-2 shadow-lg"
    >
      <input
        ref={field}
        value={input}
        placeholder="Find in document…"
        aria-label="Find in document"
        onChange={(event) => setInput(event.target.value)}
        onKeyDown={(event) => {
          if (keyName(event) === 'Enter') {
            event.preventDefault();
            step(event.shiftKey ? -1 : 1);
          }
        }}
        className="h-7 w-52 rounded-md border border-edge bg-surface-1 px-2 text-[13px] text-ink outline-none focus:border-accent"
      />
      <span
        className="min-w-16 px-1 text-center text-[12px] text-ink-muted tabular-nums"
        aria-live="polite"
        data-find-counter
      >
        {counterText(searching, input, total, current)}
      </span>
      <BarButton title="Previous match (Shift+F3)" onClick={() => step(-1)}>
        <ChevronUp size={16} />
      </BarButton>
      <BarButton title="Next match (F3)" onClick={() => step(1)}>
        <ChevronDown size={16} />
      </BarButton>
      <BarButton title="Close (Esc)" onClick={close}>
        <X size={16} />
      </BarButton>
    </div>
  );
}
