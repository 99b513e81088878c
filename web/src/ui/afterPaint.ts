/**
 * Resolves once the frame being prepared has been painted, so work the screen does not need yet
 * (engines loading, thumbnails drawing) starts after what the user is about to see.
 */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}
