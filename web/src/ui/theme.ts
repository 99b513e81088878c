import { useEffect } from 'react';
import wordmarkDark from '../../assets/korvenast-wordmark-transparent-dark.svg';
import wordmarkLight from '../../assets/korvenast-wordmark-transparent-light.svg';
import type { Theme } from '../stores/types';

export type { Theme };

/** Keeps the class "dark" on the root element exactly while the theme is dark. */
export function useThemeClass(theme: Theme): void {
  useEffect(() => {
    document.documentElement.classList.toggle('dark', theme === 'dark');
  }, [theme]);
}

/** The wordmark image drawn for the given theme's background. */
export function wordmarkFor(theme: Theme): string {
  return theme === 'dark' ? wordmarkDark : wordmarkLight;
}
