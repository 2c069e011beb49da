// The `list` and `list-item` extensions: the two block types with their views, slash commands,
// actions, the to-do key and the hooks of list editing.
import { extension } from "../../extension";
import type { Wyst } from "../../wyst.svelte";
import { ListBlock, ListItem } from "./blocks.svelte";
import { convertSelection, listKeys, selectedItems, toggleTodos, typedMarkerRule } from "./editing";
import { LIST, LIST_ITEM, type ListKind } from "./kinds";
import ListView from "./List.svelte";
import ListItemView from "./ListItem.svelte";
import { normalizeLists } from "./normalizer";

const convertTo = (listType: ListKind) => (wyst: Wyst) => wyst.exec("list:convert", { listType });

export const listExtension = extension(LIST, {
  block: ListBlock,
  component: ListView,
  slashCommands: [
    {
      title: "Bulleted list",
      icon: "•",
      aliases: ["bullet", "ul", "list"],
      group: "lists",
      order: 0,
      run: convertTo("bullet"),
    },
    {
      title: "Numbered list",
      icon: "1.",
      aliases: ["numbered", "ol", "ordered"],
      group: "lists",
      order: 10,
      run: convertTo("ordered"),
    },
    {
      title: "To-do list",
      icon: "✓",
      aliases: ["todo", "task", "checkbox", "checklist"],
      group: "lists",
      order: 20,
      run: convertTo("todo"),
    },
  ],
  inputRules: [typedMarkerRule],
  hooks: { onBeforeTransaction: (wyst) => normalizeLists(wyst) },
});

export const listItemExtension = extension(LIST_ITEM, {
  block: ListItem,
  component: ListItemView,
  actions: {
    "list:convert": (wyst, data) => convertSelection(wyst, (data as { listType?: unknown } | undefined)?.listType),
  },
  commands: {
    ...listKeys,
    "todo:toggle": {
      label: "Toggle to-do",
      keys: ["Mod-Enter"],
      scope: LIST_ITEM,
      when: (context) => selectedItems(context.wyst).some((item) => item.isTodo),
      run: (wyst) => toggleTodos(wyst),
    },
  },
});
