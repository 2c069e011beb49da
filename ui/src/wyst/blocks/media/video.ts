// The video block: a stored film, read from `video` elements (it has no Markdown form to read).
import type { BlockClass, HtmlRule } from "../../block.svelte";
import type { FragmentItem } from "../../extension";
import { escapeHtml } from "../../html";
import { escapeMarkdownText, linkDestination } from "../../markdown";
import Figure from "./Figure.svelte";
import { itemText as prop, MediaBlock, mediaExtension, usable, refusedAddress } from "./media.svelte";
import type { Props } from "../../block.svelte";

export class VideoBlock extends MediaBlock {
  static override htmlRules: readonly HtmlRule[] = [{ selector: "video", embed: true }];
  static override fromHTML: BlockClass["fromHTML"] = (element) => {
    const ref = element.getAttribute("src") ?? element.querySelector("source")?.getAttribute("src") ?? "";
    if (refusedAddress(ref)) return undefined;
    return { type: "video", partial: false, props: { ref: ref.trim(), alt: "" } };
  };
  static override toMarkdown = (item: FragmentItem) => {
    const ref = prop(item, "ref");
    const label = prop(item, "alt") || prop(item, "name");
    return usable(ref) ? `[${escapeMarkdownText(label || "video")}](${linkDestination(ref)})` : label;
  };
  static override toHtml = (item: FragmentItem) => {
    const ref = prop(item, "ref");
    const label = prop(item, "alt") || prop(item, "name");
    if (usable(ref)) return `<video src="${escapeHtml(ref)}" controls></video>`;
    return label ? `<p>${escapeHtml(label)}</p>` : "";
  };

  override clipboardItemProps(): Props {
    return { ...super.clipboardItemProps(), name: this.name };
  }
}

export const videoExtension = mediaExtension({
  type: "video",
  block: VideoBlock,
  component: Figure,
  title: "Video",
  icon: "\u25b7",
  aliases: ["video", "movie", "mp4"],
  order: 10,
  accept: "video/*",
  accepts: (file) => file.type.startsWith("video/"),
  priority: 20,
});
