// Runs the open-and-save benchmark through vitest, which compiles the stores' Svelte modules.
import { defineConfig } from "vitest/config";
import base from "../../vite.config.ts";

export default defineConfig({
  ...base,
  test: {
    include: ["bench/savecycle/*.measure.ts"],
    environment: "happy-dom",
    testTimeout: 900_000,
  },
});
