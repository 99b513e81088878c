import { FindBar } from '../find/FindBar';
import { ScanBanner } from '../jobs/ScanBanner';
import { DocumentView } from '../viewer/DocumentView';

interface DocumentPaneProps {
  tabId: string;
  split: boolean;
  focused: boolean;
  onFocus: () => void;
}

/** One pane of the workspace; a press anywhere in it makes its tab the active one. */
export function DocumentPane({ tabId, split, focused, onFocus }: DocumentPaneProps) {
  return (
    <div
      className="relative flex min-w-0 flex-1 flex-col"
      onPointerDownCapture={onFocus}
      data-pane-tab={tabId}
      data-active-pane={focused ? '' : undefined}
    >
      {split && <div className={`h-0.5 shrink-0 ${focused ? 'bg-accent' : 'bg-transparent'}`} />}
      {/* The view's backdrop lies under the scrolling view, not on it: where the engine composites in software, a
          background of the scroller itself took a third of every scroll frame. */}
      <div className="relative min-h-0 flex-1 bg-surface-0">
        <ScanBanner tabId={tabId} />
        <FindBar key={tabId} tabId={tabId} />
        <DocumentView key={tabId} tabId={tabId} />
      </div>
    </div>
  );
}
