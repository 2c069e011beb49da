import { flushSync, mount } from "svelte";
import { createWyst } from "../../src/wyst/presets";
import WystEditor from "../../src/wyst/view/WystEditor.svelte";
import { caretInMiddle, measure, paragraphs } from "./document";

const wyst = createWyst();
for (const text of paragraphs()) wyst.insertPending("paragraph", { text });
wyst.children[0]!.destroy();
await wyst.transact(() => undefined);
mount(WystEditor, { target: document.body, props: { engine: wyst } });
flushSync();
const root = document.querySelector<HTMLElement>("[data-wyst-root]")!;
root.focus();
const middle = wyst.children[Math.floor(wyst.children.length / 2)]!;
middle.element!.scrollIntoView({ block: "center" });
caretInMiddle(middle.element!);
measure(root);
