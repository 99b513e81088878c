import { PlayCircle } from 'lucide-react';
import { useAppStore } from '../stores/appStore';
import { Button } from '../ui/Button';
import { SHORTCUTS } from './content';

export function ShortcutsTab() {
  return (
    <>
      <div className="mb-3 flex items-center justify-between">
        <h3 className="text-[15px] font-semibold">Keyboard shortcuts</h3>
        {/* startTour closes Help itself. */}
        <Button onClick={() => useAppStore.getState().startTour()}>
          <PlayCircle size={14} />
          Replay tour
        </Button>
      </div>
      <table className="w-full border-collapse" data-shortcuts>
        <tbody>
          {SHORTCUTS.map(([keys, description]) => (
            <tr key={keys} className="border-b border-edge last:border-b-0">
              <td className="w-[45%] py-1.5 pr-4 font-mono text-[12px] text-ink">{keys}</td>
              <td className="py-1.5 text-ink-muted">{description}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}
