// The file block: an attachment shown as a chip, read from `a[download]` elements.
import type { BlockClass, HtmlRule, Props } from "../../block.svelte";
import type { FragmentItem } from "../../extension";
import { escapeHtml } from "../../html";
import { escapeMarkdownText, linkDestination } from "../../markdown";
import FileChip from "./FileChip.svelte";
import { itemText as prop, MediaBlock, mediaExtension, usable, refusedAddress } from "./media.svelte";

export class FileBlock extends MediaBlock {
  static override htmlRules: readonly HtmlRule[] = [{ selector: "a[download]", priority: 10 }];
  static override fromHTML: BlockClass["fromHTML"] = (element) => {
    const ref = element.getAttribute("href") ?? "";
    const name = element.getAttribute("download") || (element.textContent ?? "").trim();
    if (refusedAddress(ref)) return { type: "paragraph", partial: false, delta: name ? [{ insert: name }] : [] };
    return { type: "file", partial: false, props: { ref: ref.trim(), name } };
  };
  static override toMarkdown = (item: FragmentItem) => {
    const ref = prop(item, "ref");
    const name = prop(item, "name") || "file";
    return usable(ref) ? `[${escapeMarkdownText(name)}](${linkDestination(ref)})` : name;
  };
  static override toHtml = (item: FragmentItem) => {
    const ref = prop(item, "ref");
    const name = prop(item, "name");
    if (usable(ref))
      return `<a href="${escapeHtml(ref)}" download="${escapeHtml(name)}">${escapeHtml(name || "file")}</a>`;
    return `<p>${escapeHtml(name || "file")}</p>`;
  };

  override clipboardItemProps(): Props {
    return { ref: this.ref, name: this.name, ...this.clipboardState() };
  }
}

export const fileExtension = mediaExtension({
  type: "file",
  block: FileBlock,
  component: FileChip,
  title: "File",
  icon: "\u2398",
  aliases: ["file", "attachment", "upload", "document"],
  order: 20,
  accept: "*/*",
  accepts: (file) => file.size > 0 || file.type !== "",
  priority: 0,
});
