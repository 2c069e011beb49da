// Test page: two book editors side by side, each on the document its query parameter ("a",
// "b") describes; the tests copy in one and paste in the other through the real clipboard.
import { mount } from "svelte";
import { createBookEditor } from "../../../src/book/editor";
import { bindRegionTypes } from "../../../src/book/region/binding";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import type { Wyst } from "../../../src/wyst";
import { fullPreset } from "../../../src/wyst/presets";
import WystEditor from "../../../src/wyst/view/WystEditor.svelte";
import { buildDocument, type Shape } from "../../wyst2/shapes";
import { pageHelpers } from "./helpers";

const query = new URLSearchParams(location.search);
const host = document.getElementById("app")!;

async function book(name: string): Promise<Wyst> {
  const types = RegionTypes.fromTemplate("novel");
  const wyst = createBookEditor(undefined, types, { preset: fullPreset });
  bindRegionTypes(wyst, types);
  await buildDocument(wyst, JSON.parse(query.get(name) ?? "[]") as Shape);
  const sheet = document.createElement("section");
  sheet.id = `book-${name}`;
  host.append(sheet);
  mount(WystEditor, { target: sheet, props: { engine: wyst, label: `Book ${name}` } });
  return wyst;
}

const books = { a: await book("a"), b: await book("b") };
const wystTest = Object.fromEntries(Object.entries(books).map(([name, wyst]) => [name, pageHelpers(wyst)]));

Object.assign(window, { books, wystTest, wystReady: true });
