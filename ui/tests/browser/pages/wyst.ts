// Test page: the editor view mounted from the full preset on a document the query string
// describes, with small helpers the tests call through `window.wystTest`.

import { mount } from "svelte";
import { createWyst, type CreateWystOptions } from "../../../src/wyst/presets";
import WystEditor from "../../../src/wyst/view/WystEditor.svelte";
import { buildDocument, flatten, type Shape } from "../../wyst2/shapes";
import { pageHelpers } from "./helpers";
import { placeExtension } from "./place";

const query = new URLSearchParams(location.search);
const count = Number(query.get("blocks") ?? "0");
const shape: Shape = query.has("shape")
  ? (JSON.parse(query.get("shape")!) as Shape)
  : Array.from({ length: count }, (_, i) => ["paragraph", `Paragraph ${i + 1}`] as Shape[number]);

// A page that imports this one may set more engine options first.
const more = (window as { wystPageOptions?: CreateWystOptions }).wystPageOptions ?? {};
const wyst = createWyst({ stableIds: true, ...more, extensions: [placeExtension, ...(more.extensions ?? [])] });
await buildDocument(wyst, shape);

const host = document.getElementById("app")!;
if (query.has("scroll"))
  host.setAttribute("style", `height:${query.get("scroll")}px;overflow:auto;font:16px/20px sans-serif`);
mount(WystEditor, { target: host, props: { engine: wyst, label: "Manuscript" } });

const wystTest = {
  ...pageHelpers(wyst, (block) => block.element),
  uids: () => flatten(wyst.children).map((block) => block.uid),
  undo: () => wyst.undo(),
};

// Mounted: the start-up guard must not cover the editor of a slow test.
Object.assign(window, { wyst, wystTest, wystReady: true, __tanselMounted: true });
