// The order in which the built fields of a document are visited, changed by
// dragging a row with the pointer or by moving a focused row with the keys
// (Space to lift it, the arrows to move it, Space to put it down).

import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { fieldNameOf, type Annot, type FormFieldAnnot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAnnouncementHost } from '../../ui/announcements';
import { Caption } from './FieldPanels';
import { reorderTabs, tabOrderFields } from './fieldEdits';

const NO_ANNOTS: Annot[] = [];
/** A press that moves less than this is a click, which focuses the row. */
const DRAG_START_PX = 4;

function TabOrderRow({ field, position }: { field: FormFieldAnnot; position: number }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: field.id,
  });
  const name = field.label || fieldNameOf(field);
  return (
    <li
      ref={setNodeRef}
      data-tab-row={position}
      {...attributes}
      {...listeners}
      aria-label={`${position + 1}. ${name}`}
      className={`relative flex cursor-grab touch-none items-center gap-1.5 rounded px-1 py-0.5 text-[11px] outline-none hover:bg-surface-3 focus-visible:ring-1 focus-visible:ring-accent ${
        isDragging ? 'z-10 bg-surface-3 shadow' : ''
      }`}
      style={{ transform: CSS.Translate.toString(transform), transition }}
    >
      <span className="grid size-4 shrink-0 place-items-center rounded-full bg-accent text-[9px] font-bold text-accent-ink">
        {position + 1}
      </span>
      <span className="min-w-0 flex-1 truncate">{name}</span>
      <span className="shrink-0 text-[10px] text-ink-faint">
        p{field.page} · {field.kind}
      </span>
    </li>
  );
}

export function TabOrderPanel({ tabId }: { tabId: string }) {
  const annots = useAnnotStore((state) => state.annots[tabId] ?? NO_ANNOTS);
  const announcements = useAnnouncementHost();
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: DRAG_START_PX } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const order = tabOrderFields(annots);
  const ids = order.map((field) => field.id);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const from = ids.indexOf(String(active.id));
    const to = over ? ids.indexOf(String(over.id)) : -1;
    if (from >= 0 && to >= 0) reorderTabs(tabId, from, to);
  };

  return (
    <section className="tab-order-panel rounded-md border border-edge p-2">
      <Caption>Tab order — drag to reorder</Caption>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        accessibility={{ container: announcements }}
        onDragEnd={onDragEnd}
      >
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          <ol className="flex flex-col gap-0.5">
            {order.map((field, position) => (
              <TabOrderRow key={field.id} field={field} position={position} />
            ))}
          </ol>
        </SortableContext>
      </DndContext>
    </section>
  );
}
