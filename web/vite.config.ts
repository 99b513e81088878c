import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// pdf.js loads its image decoders (JPEG 2000, JBIG2, colour profiles) by fixed
// names from one folder, so they are emitted under their own names.
const PDFJS_WASM_FILES = [
  'openjpeg.wasm',
  'openjpeg_nowasm_fallback.js',
  'jbig2.wasm',
  'qcms_bg.wasm',
];

function pdfjsWasm(): Plugin {
  return {
    name: 'pdfjs-wasm',
    apply: 'build',
    generateBundle() {
      for (const file of PDFJS_WASM_FILES) {
        this.emitFile({
          type: 'asset',
          fileName: `pdfjs/${file}`,
          source: readFileSync(new URL(`node_modules/pdfjs-dist/wasm/${file}`, import.meta.url)),
        });
      }
    },
  };
}

// The first screen's script holds the bridge and the window's listeners only:
// React, the stores and the document code load beside it, the PDF engines,
// the markdown renderer and every dialog when first needed, the workspace and
// the setup wizard beside the stored state's reads. A static import
// that pulls one into it fails the build, naming the chain that does.
const KEPT_OUT_OF_SHELL = [
  /node_modules\/react-dom\//,
  /\/src\/(stores|document|markup)\//,
  /node_modules\/@cantoo\/(pdf-lib|fontkit)\//,
  /node_modules\/pdfjs-dist\/.*\.mjs$/,
  /node_modules\/react-markdown\//,
  /\w+Dialog\.tsx$/,
  /\/src\/workspace\/Workspace\.tsx$/,
  /\/src\/wizard\/SetupWizard\.tsx$/,
];

// A new tab waits on the text measure, which measures the standard faces from
// their metrics alone: the rest of pdf-lib, and fontkit, come with the first
// face read from a file.
const KEPT_OUT_OF_TEXT_MEASURE = [
  /node_modules\/@cantoo\/pdf-lib\/(?!es\/packages\/standard-fonts\/)/,
  /node_modules\/@cantoo\/fontkit\//,
];

/** Fails the build, naming each chain, when a static import from `entry` pulls in a module `keptOut` matches. */
function keptOutOf(entry: string, keptOut: readonly RegExp[], loadedWith: string): Plugin {
  return {
    name: `kept-out-of:${entry}`,
    apply: 'build',
    generateBundle() {
      const start = [...this.getModuleIds()].find((id) => id.endsWith(entry));
      if (!start) return;
      const importer = new Map<string, string | null>([[start, null]]);
      const queue = [start];
      const chains: string[] = [];
      const short = (id: string) => id.replace(/^.*?\/web\//, '');
      const kept = (id: string) => keptOut.some((pattern) => pattern.test(id));
      while (queue.length > 0) {
        const id = queue.shift()!;
        for (const next of this.getModuleInfo(id)?.importedIds ?? []) {
          if (kept(next)) {
            const chain = [next];
            for (let at: string | null | undefined = id; at; at = importer.get(at))
              chain.unshift(at);
            chains.push(chain.map(short).join(' → '));
          } else if (!importer.has(next)) {
            importer.set(next, id);
            queue.push(next);
          }
        }
      }
      if (chains.length > 0) {
        this.error(
          `Loaded with ${loadedWith}; import these where first needed:\n${chains.join('\n')}`,
        );
      }
    },
  };
}

// The host embeds dist/ as a fixed set of files and serves them under a strict
// content-security policy, so the build must emit plain files only: no inlined
// assets, no inline scripts.
export default defineConfig({
  base: '/',
  plugins: [
    react(),
    tailwindcss(),
    pdfjsWasm(),
    keptOutOf('/src/main.tsx', KEPT_OUT_OF_SHELL, 'the first screen'),
    keptOutOf('/src/fonts/measure.ts', KEPT_OUT_OF_TEXT_MEASURE, 'the text measure'),
  ],
  resolve: {
    alias: {
      // The standard faces' metrics as pdf-lib's own modules, not its separate
      // bundle of them: the text measure and the writer then share one copy.
      '@cantoo/pdf-lib/standard-fonts': fileURLToPath(
        new URL(
          'node_modules/@cantoo/pdf-lib/es/packages/standard-fonts/index.js',
          import.meta.url,
        ),
      ),
    },
  },
  // Workers are modules, like the page: they share its chunks.
  worker: { format: 'es' },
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
    include: ['src/**/*.test.ts'],
    setupFiles: ['src/testing/setup.ts'],
    // One file per core: by default a core is left to the main process, which on a two-core machine mostly waits.
    maxWorkers: availableParallelism(),
    restoreMocks: true,
    unstubGlobals: true,
    // Round trips through real PDF tools take seconds on a small, busy machine; this only guards against hangs.
    testTimeout: 30_000,
    // Set-ups load pdf.js on first use, which is as slow there.
    hookTimeout: 30_000,
  },
});
