// Test page: the book's editor (the full preset with the book's place types) mounted on a
// document the query string describes, in a scrolling sheet whose edges fade as the book
// view's do; helpers as on the engine's page, through `window.wystTest`.
import { mount } from "svelte";
import { createBookEditor } from "../../../src/book/editor";
import { bindRegionTypes } from "../../../src/book/region/binding";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { fullPreset } from "../../../src/wyst/presets";
import WystEditor from "../../../src/wyst/view/WystEditor.svelte";
import { regionsOf } from "../../../src/book/region/regions.svelte";
import { markPlaces } from "../../../src/views/book/placeMarks";
import { buildDocument, type Shape } from "../../wyst2/shapes";
import { pageHelpers } from "./helpers";

const query = new URLSearchParams(location.search);
const shape = JSON.parse(query.get("shape") ?? "[]") as Shape;
const types = RegionTypes.fromTemplate("novel");
const wyst = createBookEditor(undefined, types, { preset: fullPreset });
bindRegionTypes(wyst, types);
await buildDocument(wyst, shape);

const host = document.getElementById("app")!;
if (query.has("scroll")) {
  host.className = "sheet";
  host.setAttribute(
    "style",
    `height:${query.get("scroll")}px;overflow:auto;font:16px/20px sans-serif;padding:128px 0 180px;box-sizing:border-box;scroll-padding:84px 0 48px`,
  );
}
mount(WystEditor, { target: host, props: { engine: wyst, label: "Manuscript" } });

// The book view marks the places whose type has an optional title.
await wyst.nextTick();
markPlaces(regionsOf(wyst)?.list ?? [], types);

const wystTest = pageHelpers(wyst);

Object.assign(window, { wyst, wystTest, wystReady: true });
