/**
 * The page order after dropping the `moved` pages (dragged by `active`) on
 * `over`, as 1-based old page numbers: dragging down lands the block after the
 * target, dragging up before it.
 */
export function movedPageOrder(
  pageCount: number,
  moved: readonly number[],
  active: number,
  over: number,
): number[] {
  const all = Array.from({ length: pageCount }, (_, i) => i + 1);
  if (moved.includes(over)) return all;
  const rest = all.filter((page) => !moved.includes(page));
  let at = rest.indexOf(over);
  if (active < over) at += 1;
  rest.splice(at, 0, ...moved);
  return rest;
}
