import { createElement, Suspense } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { preloadable } from './preloadable';

const Label = ({ text }: { text: string }) => createElement('b', null, text);
const shown = (element: ReturnType<typeof createElement>) =>
  renderToStaticMarkup(createElement(Suspense, { fallback: 'loading' }, element));

describe('preloadable', () => {
  it('renders at once once preloaded, and suspends while its code is still loading', async () => {
    const early = preloadable(() => Promise.resolve(Label));
    expect(shown(createElement(early.Component, { text: 'sheet' }))).toBe('loading');

    const warmed = preloadable(() => Promise.resolve(Label));
    await warmed.preload();
    expect(shown(createElement(warmed.Component, { text: 'sheet' }))).toBe('<b>sheet</b>');
  });

  it('loads again after a load that failed', async () => {
    let tries = 0;
    const flaky = preloadable(() =>
      ++tries === 1 ? Promise.reject(new Error('offline')) : Promise.resolve(Label),
    );
    await expect(flaky.preload()).rejects.toThrow('offline');
    await expect(flaky.preload()).resolves.toBe(Label);
    expect(tries).toBe(2);
    expect(shown(createElement(flaky.Component, { text: 'A-101' }))).toBe('<b>A-101</b>');
  });
});
