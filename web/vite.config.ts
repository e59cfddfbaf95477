import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// The wasm module comes from the CMake build (build.sh web builds it there).
const wasmDir = process.env.LIEDTASTER_WASM_DIR ?? fileURLToPath(new URL('../build-wasm/web', import.meta.url));

export default defineConfig({
  base: './', // any folder of any static host
  resolve: { alias: { '@wasm': wasmDir } },
  build: {
    outDir: process.env.LIEDTASTER_WEB_OUT ?? '../build-web',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
  },
  server: { fs: { allow: ['..'] } },
});
