import { ChevronDown, ChevronRight } from 'lucide-react';

export function ToolSectionHeader(props: {
  title: string;
  collapsed: boolean;
  onToggle: () => void;
  hiddenCount: number;
}) {
  const { title, collapsed, onToggle, hiddenCount } = props;
  return (
    <button
      type="button"
      className="tool-section-header group flex w-full items-center gap-1 text-left"
      aria-expanded={!collapsed}
      onClick={onToggle}
    >
      {collapsed ? <ChevronRight size={11} /> : <ChevronDown size={11} />}
      <span className="text-[10px] font-semibold uppercase tracking-wider text-ink-faint group-hover:text-ink-muted">
        {title}
      </span>
      {hiddenCount !== 0 ? (
        <span className="ml-auto rounded-full bg-surface-3 px-1.5 text-[9px] normal-case text-ink-muted">
          {hiddenCount} hidden
        </span>
      ) : null}
    </button>
  );
}
