import { defineConfig } from "vitest/config";
import { svelte } from "@sveltejs/vite-plugin-svelte";

export default defineConfig({
  plugins: [svelte()],
  base: "./",
  // Tests need Svelte's client runtime (effects, reactive maps), while the CRDT engine must load
  // its Node build there (the browser build fetches its wasm).
  resolve: process.env.VITEST
    ? {
        conditions: ["browser"],
        alias: [{ find: /^loro-crdt$/, replacement: "loro-crdt/nodejs" }],
      }
    : undefined,
  build: {
    target: "es2022",
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.ts"],
    // Real-browser suites run under tests/browser/vitest.config.ts.
    exclude: ["tests/browser/**", "tests/**/*.browser.test.ts"],
  },
});
