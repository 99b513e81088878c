import { defineConfig } from 'vitest/config';
import viteConfig from './vite.config';

// `npm run bench`: benchmarks that print figures; they are not part of `npm test`.
export default defineConfig({
  ...viteConfig,
  test: {
    ...viteConfig.test,
    include: ['bench/**/*.bench.ts'],
    execArgv: ['--expose-gc'],
  },
});
