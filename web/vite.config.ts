import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The host embeds dist/ as a fixed set of files and serves them under a strict
// content-security policy, so the build must emit plain files only: no inlined
// assets, no inline scripts.
export default defineConfig({
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The whole application ships as one module; its size is expected.
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: 'node',
    // The unit tests run in Node 20, for which pdf.js ships its legacy build.
    alias: [{ find: /^pdfjs-dist$/, replacement: 'pdfjs-dist/legacy/build/pdf.mjs' }],
    include: ['src/**/*.test.ts'],
    restoreMocks: true,
    unstubGlobals: true,
  },
});
