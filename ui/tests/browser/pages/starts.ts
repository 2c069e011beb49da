// Test pages: the real mount with stand-in subsystem members, chosen by the query string.

import { mountApp } from "../../../src/mount";
import { RootStore } from "../../../src/app/root.svelte";

const how = new URLSearchParams(location.search).get("start") ?? "";
const never = new Promise<void>(() => {});
const after = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const fine = async () => {};

const app = new RootStore();
Object.assign(window, { app });
app.library.load =
  {
    "library-fails": () => Promise.reject(new Error("library: the folder is gone")),
    slow: () => after(9000),
    never: () => never,
  }[how] ?? fine;
app.library.follow = fine;
Object.assign(app.mcp, {
  start: how === "assistant-fails" ? () => Promise.reject(new Error("mcp: port taken")) : fine,
});

void mountApp(app);
