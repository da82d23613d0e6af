import preact from '@preact/preset-vite';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [preact()],
  clearScreen: false,
  // `npm run dev` only, for work on the page in a browser; the program always shows the embedded copy.
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    // The native build embeds every file of this directory.
    outDir: '../dist',
    emptyOutDir: true,
  },
  test: {
    projects: [
      {
        extends: true,
        test: { name: 'unit', include: ['src/**/*.test.{ts,tsx}'], environment: 'node' },
      },
      {
        extends: true,
        test: {
          name: 'layout',
          include: ['tests/**/*.test.ts'],
          environment: 'node',
          globalSetup: ['tests/support/serve_built_page.ts'],
          // Hang guards only: a cold Chromium on a busy machine can take many seconds.
          testTimeout: 90_000,
          hookTimeout: 180_000,
        },
      },
    ],
  },
});
