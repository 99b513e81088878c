// Escape closes the topmost open layer (a dialog or a popover) wherever the
// keyboard focus happens to be: a layer opened from a toolbar button, or one
// whose focused button was disabled, does not hold the focus itself.

import { useEffect, useRef } from 'react';
import { keyName } from './keys';

const layers: { current: () => void }[] = [];

function onKeyDown(event: KeyboardEvent): void {
  const top = layers.at(-1);
  if (!top || keyName(event) !== 'Escape') return;
  // Caught before anything else sees it: Escape then closes only this layer.
  event.preventDefault();
  event.stopPropagation();
  top.current();
}

/** While mounted, this layer is the topmost one and Escape calls `onEscape`. */
export function useEscapeLayer(onEscape: () => void): void {
  const callback = useRef(onEscape);
  useEffect(() => {
    callback.current = onEscape;
  });
  useEffect(() => {
    layers.push(callback);
    if (layers.length === 1) window.addEventListener('keydown', onKeyDown, true);
    return () => {
      layers.splice(layers.indexOf(callback), 1);
      if (layers.length === 0) window.removeEventListener('keydown', onKeyDown, true);
    };
  }, []);
}
