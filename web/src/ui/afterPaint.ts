/**
 * Resolves once the frame being prepared has been painted, so work the screen does not need yet
 * (engines loading, thumbnails drawing) starts after what the user is about to see.
 */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

/**
 * Resolves in the frame after the one being prepared, once that one has been painted. Work started then is a frame
 * of its own: started right after the paint, a large mount ran in the same frame as that paint and held it as long
 * as both together.
 */
export function inFrameAfterNextPaint(): Promise<void> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))),
  );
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
