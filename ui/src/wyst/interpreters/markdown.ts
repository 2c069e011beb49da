// `markdown-paste`: plain text read as Markdown by the block types' rules. It outranks the
// plain-text interpreter, and the Markdown import calls it with `joinLines` on.
import { extension, type Fragment, type PasteInterpreter } from "../extension";
import { readMarkdown } from "../markdown-reader";
import type { Wyst } from "../wyst.svelte";

export const markdownPasteInterpreter: PasteInterpreter = {
  format: "text/plain",
  priority: 25,
  interpret(data: string, wyst: Wyst, options = {}): Fragment | undefined {
    try {
      const items = readMarkdown(wyst, data, { joinLines: options.joinLines === true });
      return items && items.length > 0 ? { blocks: items } : undefined;
    } catch (error) {
      wyst.warn(`paste: the Markdown could not be read: ${String(error)}`);
      return undefined;
    }
  },
};

export const markdownPasteExtension = extension("markdown-paste", { pasteInterpreters: [markdownPasteInterpreter] });
