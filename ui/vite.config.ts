import { defineConfig } from "vite";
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
    exclude: ["tests/browser/**"],
  },
});
