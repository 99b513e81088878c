// One intersection observer for a whole thumbnail column: each thumbnail
// hears when it comes within the margin of the visible part, and when it leaves.

export type NearViewWatch = (element: Element, onChange: (near: boolean) => void) => () => void;

export function nearViewWatcher(
  root: Element,
  margin: number,
): { watch: NearViewWatch; stop: () => void } {
  const listeners = new Map<Element, (near: boolean) => void>();
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
    },
    { root, rootMargin: `${margin}px 0px` },
  );
  return {
    watch(element, onChange) {
      listeners.set(element, onChange);
      observer.observe(element);
      return () => {
        listeners.delete(element);
        observer.unobserve(element);
      };
    },
    stop: () => observer.disconnect(),
  };
}
