import "./app/page.css";
import { installAutomationHook } from "./app/automation";
import { mountApp } from "./mount";
import { RootStore } from "./app/root.svelte";

const app = new RootStore();
installAutomationHook(app);
// Left unhandled on purpose: the start-up guard shows a failed start.
void mountApp(app);
