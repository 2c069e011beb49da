import "./app/page.css";
import { mountApp } from "./app/mount";
import { RootStore } from "./app/root.svelte";

// Left unhandled on purpose: the start-up guard shows a failed start.
void mountApp(new RootStore());
