// The region extension: the configured region block, its index and the structure repair.
import { extension, type BlockClass, type EditorBlock, type Extension, type Wyst } from "../../wyst";
import { buildRegionConfig, type RegionTypesOptions } from "./config";
import { DEFAULT_REGION_MESSAGES, REGION, RegionBlock, type RegionMessages } from "./block.svelte";
import { regionReaders } from "./readers";
import { writeItems, type MarkdownItem } from "./markdown";
import { regionCommands } from "./commands";
import { RegionsIndex } from "./regions.svelte";
import RegionView from "./RegionView.svelte";
import { repairStructure, structureMayHaveChanged } from "./repair";
import type { RegionTextOverrides } from "./texts";

export interface RegionExtensionOptions {
  readonly types?: RegionTypesOptions | null;
  /** Overrides of the view's texts and of the commands' (a text, or a function of the parameters). */
  readonly messages?: Partial<RegionMessages> & RegionTextOverrides;
}

/** The region that holds the block, none at the top level. */
function regionAround(block: EditorBlock): EditorBlock | undefined {
  return block.parents.find((parent) => parent instanceof RegionBlock);
}

/** Text never merges into a region's title, nor across the boundary between two regions. */
function keepRegionsApart(wyst: Wyst, target: EditorBlock, source: EditorBlock) {
  const apart =
    target instanceof RegionBlock || source instanceof RegionBlock || regionAround(target) !== regionAround(source);
  return apart ? wyst.BREAK : undefined;
}

function itemOf(block: Wyst["children"][number]): MarkdownItem {
  return block instanceof RegionBlock
    ? block.markdownItem()
    : { kind: "block", markdown: String(block.serialize("markdown") ?? "") };
}

export function regionExtension(options: RegionExtensionOptions = {}): Extension {
  const config = buildRegionConfig(options.types);
  const messages: RegionMessages = { ...DEFAULT_REGION_MESSAGES, ...options.messages };
  const commands = regionCommands(config, options.messages ?? {});
  class ConfiguredRegion extends RegionBlock {
    static override config = config;
    static override messages = messages;
    static override placeholder = messages.untitled;
    static override readers = regionReaders(config);
    static override markdownRules = ConfiguredRegion.readers.markdownRules;
    static override fromMarkdown: BlockClass["fromMarkdown"] = ConfiguredRegion.readers.fromMarkdown;
    static override fromHTML: BlockClass["fromHTML"] = ConfiguredRegion.readers.fromHTML;
    static override toMarkdown: BlockClass["toMarkdown"] = ConfiguredRegion.readers.toMarkdown;
    static override toHtml: BlockClass["toHtml"] = ConfiguredRegion.readers.toHtml;
  }
  return extension(REGION, {
    block: ConfiguredRegion,
    component: RegionView,
    commands: commands.commands,
    commandContext: commands.commandContext,
    slashCommands: commands.slashCommands,
    hooks: {
      onInit: (wyst: Wyst) => {
        wyst.systems.set("regions", new RegionsIndex(wyst, config));
      },
      onBeforeTransaction: (wyst: Wyst) => {
        if (structureMayHaveChanged(wyst.doc, wyst.tree)) repairStructure(wyst.tree, config);
      },
      onBeforeInput: commands.onBeforeInput,
      onBeforeMerge: keepRegionsApart,
    },
    // A region's closing marker depends on what follows it, so the document is written as a whole.
    serializers: {
      markdown: (wyst: Wyst) => writeItems(config, wyst.children.map(itemOf)),
    },
  });
}
