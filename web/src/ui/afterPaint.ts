/**
 * Resolves once the frame being prepared has been painted, so work the screen does not need yet
 * (engines loading, thumbnails drawing) starts after what the user is about to see.
 */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

/**
 * Runs the loads one after another, each after a painted frame. Loading code is
 * a long stretch of parsing on the page's thread: started together, their
 * stretches run back to back and hold one frame for all of them.
 */
export async function loadOneFrameApart(loads: readonly (() => Promise<unknown>)[]): Promise<void> {
  for (const load of loads) {
    await afterNextPaint();
    await load().catch((error: unknown) => console.warn('Code loaded ahead did not load', error));
  }
}
