// In the page: scrolls a view from top to bottom over `duration` ms and counts
// the frames the engine missed; answers `settle` ms after the last frame.
export const SCROLL_FRAMES = `
  const [selector, duration, frameMs, settle, done] = arguments;
  const view = document.querySelector(selector);
  view.scrollTop = 0;
  const max = view.scrollHeight - view.clientHeight;
  let start = null, last = null, dropped = 0, frames = 0, longest = 0;
  const step = (now) => {
    if (start === null) start = now;
    else {
      const gap = now - last;
      frames++; longest = Math.max(longest, gap);
      dropped += Math.max(0, Math.round(gap / frameMs) - 1);
    }
    last = now;
    const t = Math.min(1, (now - start) / duration);
    view.scrollTop = max * t;
    if (t < 1) requestAnimationFrame(step);
    else setTimeout(() => done({ dropped, frames, longest, height: view.scrollHeight }), settle);
  };
  requestAnimationFrame(step);`;
