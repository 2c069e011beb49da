import { defineConfig } from "vitest/config";
import { svelte } from "@sveltejs/vite-plugin-svelte";

export default defineConfig(({ mode }) => ({
  plugins: [svelte()],
  base: "./",
  // Headless tests need Svelte's client runtime (effects, reactive maps), while the CRDT engine
  // must load its Node build there (the browser build fetches its wasm). Pages load the browser
  // build, whose wasm is an asset fetched next to it.
  resolve:
    mode === "test"
      ? {
          conditions: ["browser"],
          alias: [{ find: /^loro-crdt$/, replacement: "loro-crdt/nodejs" }],
        }
      : { alias: [{ find: /^loro-crdt$/, replacement: "loro-crdt/browser" }] },
  build: {
    target: "es2022",
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  // The open book's snapshot worker loads the CRDT engine as a module, as the page does.
  worker: { format: "es" },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.ts"],
    // Real-browser suites run under tests/browser/vitest.config.ts.
    exclude: ["tests/browser/**", "tests/**/*.browser.test.ts"],
    // Cases that build a whole novel take seconds alone and several times that beside the other
    // suites on a loaded machine; 5 s failed them there while they were only slow.
    testTimeout: 30_000,
  },
}));
