// Components whose code loads apart from the shell. A plain lazy component
// suspends on its first showing even when its code has long been loaded, and
// the boundary it suspends then holds its content back for a moment: the
// first page of a document came hundreds of milliseconds late that way.

import { createElement, lazy, useState, type ComponentType } from 'react';

export interface Preloadable<P extends object> {
  /** Renders at once when the code is loaded; until then suspends while it loads. */
  Component: ComponentType<P>;
  /** Starts loading the code; a load that failed is tried again on the next call. */
  preload: () => Promise<ComponentType<P>>;
}

export function preloadable<P extends object>(
  load: () => Promise<ComponentType<P>>,
): Preloadable<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const preload = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  const Lazy = lazy(() => preload().then((component) => ({ default: component })));
  function PreloadableComponent(props: P) {
    // Chosen once per instance: switching types later would mount it afresh.
    const [Chosen] = useState<ComponentType<P>>(() => loaded ?? (Lazy as ComponentType<P>));
    return createElement(Chosen, props);
  }
  return { Component: PreloadableComponent, preload };
}
