// Test page: the application with an imports store that reviews the read a test hands it
// (`reviewTest.start`), so that the review screen runs on the analysis of a small fixture.
import "../../../src/app/page.css";
import { installAutomationHook } from "../../../src/app/automation";
import { mountApp } from "../../../src/mount";
import { RootStore } from "../../../src/app/root.svelte";
import type { ManuscriptRead } from "../../../src/import/record";
import { ReviewImports } from "./reviewHost.svelte";

const app = new RootStore();
const imports = new ReviewImports(app);
Object.assign(app, { imports });
installAutomationHook(app);
await mountApp(app);

const reviewTest = {
  imports,
  start: (read: ManuscriptRead, fileName = "manuscript.docx", title = "The Keeper") =>
    imports.reviewRead(read, fileName, title),
  review: () => imports.reviewing,
};
Object.assign(window, { reviewTest });
