// Mounting the application: the root store starts, then the root component is put on the page.
import { mount } from "svelte";
import App from "./App.svelte";
import type { RootStore } from "./app/root.svelte";

declare global {
  interface Window {
    /** Read by the start-up guard: the application is on screen. */
    __tanselMounted?: boolean;
  }
}

/** Starts the root store, then mounts the root component; a failed start mounts nothing. */
export async function mountApp(app: RootStore): Promise<void> {
  await app.start();
  const target = document.getElementById("app");
  if (!target) throw new Error("the page has no mount point");
  mount(App, { target, props: { app } });
  document.documentElement.setAttribute("data-started", "");
  window.__tanselMounted = true;
}
