// The base keymap: editing behaviours are named commands below every extension's; the input
// types and the editor's own keys reach them by name, and a command of a block's own type bound
// to the same key takes their place inside blocks of that type only.
import { afterEach, describe, expect, it } from "vitest";
import { extension, type CommandDefinition } from "../../src/wyst";
import { mountEditor, settle, type Mounted } from "../wyst2/fixtures";
import { keydown } from "./events";

let editor: Mounted;
afterEach(() => editor?.destroy());

const DOC: [string, string, Record<string, unknown>?][] = [
  ["paragraph", "plain text"],
  ["heading", "own title", { level: 2 }],
];

/** A command of the heading's type bound to the key, noting that it ran instead of the base command. */
function headingCommand(key: string, ran: string[]): Record<string, CommandDefinition> {
  return {
    [`heading:${key}`]: {
      label: key,
      keys: [key],
      scope: "heading",
      when: (context) => context.block?.type === "heading",
      run: () => void ran.push(key),
    },
  };
}

describe("a block type's own command overrides a base command for its blocks only", () => {
  it.each([
    ["Enter", "insertParagraph", ["plain", " text"]],
    ["Backspace", "deleteContentBackward", ["plai text"]],
  ])("%s, reached through the input type %s", async (key, inputType, paragraphAfter) => {
    const ran: string[] = [];
    editor = await mountEditor(DOC, { extensions: [extension("own", { commands: headingCommand(key, ran) })] });
    editor.select([1, 4]);
    editor.input(inputType);
    await settle();
    expect(ran).toEqual([key]);
    expect(editor.texts().slice(-1)).toEqual(["own title"]);
    editor.select([0, 5]);
    editor.input(inputType);
    await settle();
    expect(ran).toEqual([key]);
    expect(editor.texts().slice(0, paragraphAfter.length)).toEqual(paragraphAfter);
  });

  it("Tab in indent mode, reached through the key chain", async () => {
    const ran: string[] = [];
    editor = await mountEditor(DOC, {
      tab: "indent",
      extensions: [extension("own", { commands: headingCommand("Tab", ran) })],
    });
    editor.select([0, 5]);
    editor.wyst.handleKeydown(keydown("Tab"));
    await settle();
    expect(editor.texts()[0]).toBe("plain\t text");
    editor.select([1, 3]);
    editor.wyst.handleKeydown(keydown("Tab"));
    await settle();
    expect(ran).toEqual(["Tab"]);
    expect(editor.texts()[1]).toBe("own title");
  });
});

describe("base commands by name", () => {
  it("run on the caret's block and are not listed among the writer's commands", async () => {
    editor = await mountEditor([["paragraph", "ab"]]);
    editor.select([0, 2]);
    expect(editor.wyst.commands.runBase("transpose")).toBe(true);
    await settle();
    expect(editor.texts()).toEqual(["ba"]);
    expect(editor.wyst.commands.list().some((command) => command.extension === "base")).toBe(false);
  });

  it("answer false where there is nothing to do, so the input stays unhandled", async () => {
    editor = await mountEditor([["paragraph", "first"]]);
    editor.select([0, 0]);
    expect(editor.wyst.commands.runBase("joinBackward")).toBe(false);
    expect(editor.wyst.commands.runBase("tabOutdent")).toBe(false);
  });
});
