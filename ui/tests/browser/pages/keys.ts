// Test page: the editor page of tests/browser/pages/wyst.ts with the Tab mode of the query and
// commands that ask for each confirmation gesture; the commands' runs are counted in `keysRuns`.
import { extension, type CommandDefinition, type Wyst } from "../../../src/wyst";

const query = new URLSearchParams(location.search);
const runs: string[] = [];

/** Writes "+" and the option's id at the start of the first block, then commits. */
const marking = (id: string, more: Partial<CommandDefinition>): CommandDefinition => ({
  label: id,
  run: (wyst: Wyst, _context, option) => {
    runs.push(id);
    wyst.children[0]?.textBehavior?.container.insert(0, `+${(option as { id?: string } | undefined)?.id ?? ""}`);
    void wyst.transact(() => undefined);
  },
  ...more,
});

const gestures = extension("gestures", {
  commands: {
    "test:hold": marking("hold", { keys: ["Mod-Shift-h"], confirm: { strategy: "hold" } }),
    "test:invite": marking("invite", { keys: ["Mod-Shift-k"], confirm: { strategy: "invite" } }),
    "test:choose": marking("choose", {
      keys: ["Mod-Shift-o"],
      confirm: {
        strategy: "choose",
        options: [
          { id: "a", label: "Alpha" },
          { id: "b", label: "Beta" },
          { id: "c", label: "Gamma" },
        ],
      },
    }),
    "test:alt-digit": marking("alt-digit", { keys: ["Alt-0", "Ctrl-Alt-0", "Ctrl-Alt-3", "Ctrl-Alt-@"] }),
  },
});

Object.assign(window, {
  keysRuns: runs,
  wystPageOptions: { tab: query.get("tab") ?? undefined, platform: "other", extensions: [gestures] },
});
await import("./wyst");
