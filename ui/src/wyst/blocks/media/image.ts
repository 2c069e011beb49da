// The image block: a stored picture, read from Markdown images and `img` elements.
import type { BlockClass, HtmlRule, MarkdownRule, ReaderContext } from "../../block.svelte";
import type { FragmentItem } from "../../extension";
import { escapeHtml } from "../../html";
import { checkAddress } from "../../links";
import { escapeMarkdownText, linkDestination } from "../../markdown";
import type { InlineSegment } from "../../markdown-inline";
import Figure from "./Figure.svelte";
import { itemText as prop, MediaBlock, mediaExtension, usable } from "./media.svelte";

const IMAGE_LINE = /^!\[([^\]]*)\]\(([^)]*)\)$/;

function imageFromMarkdown(lines: readonly string[], context: ReaderContext): FragmentItem | undefined {
  const line = (lines[0] ?? "").trim();
  const segments = context.parseInlineSegments as ((text: string) => InlineSegment[]) | undefined;
  if (segments) {
    const read = segments(line);
    const only = read[0];
    return read.length === 1 && only?.kind === "image"
      ? { type: "image", partial: false, props: { alt: only.alt, ref: only.ref } }
      : undefined;
  }
  const match = IMAGE_LINE.exec(line);
  const ref = match?.[2]?.trim();
  return match && ref && checkAddress(ref, "media")
    ? { type: "image", partial: false, props: { alt: match[1], ref } }
    : undefined;
}

export class ImageBlock extends MediaBlock {
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 25, detect: (line) => line.trimStart().startsWith("!["), consume: () => 1 },
  ];
  static override fromMarkdown: BlockClass["fromMarkdown"] = imageFromMarkdown;
  static override htmlRules: readonly HtmlRule[] = [{ selector: "img", embed: true }];
  static override fromHTML: BlockClass["fromHTML"] = (element) => {
    const ref = element.getAttribute("src")?.trim();
    if (!ref || !checkAddress(ref, "media")) return undefined;
    return { type: "image", partial: false, props: { ref, alt: element.getAttribute("alt") ?? "" } };
  };
  static override toMarkdown = (item: FragmentItem) => {
    const ref = prop(item, "ref");
    const alt = prop(item, "alt");
    return usable(ref) ? `![${escapeMarkdownText(alt)}](${linkDestination(ref)})` : alt;
  };
  static override toHtml = (item: FragmentItem) => {
    const ref = prop(item, "ref");
    const alt = prop(item, "alt");
    if (usable(ref)) return `<img src="${escapeHtml(ref)}" alt="${escapeHtml(alt)}">`;
    return alt ? `<p>${escapeHtml(alt)}</p>` : "";
  };
}

export const imageExtension = mediaExtension({
  type: "image",
  block: ImageBlock,
  component: Figure,
  title: "Image",
  icon: "\u25a2",
  aliases: ["image", "img", "photo", "picture"],
  order: 0,
  accept: "image/*",
  accepts: (file) => file.type.startsWith("image/"),
  priority: 20,
});
