// The texts of the region commands and choosers. An extension's `messages` may override any of
// them with a text (its {placeholders} filled) or a function of the parameters; an override that
// fails falls back to the default.

export type TextParams = Readonly<Record<string, string | number>>;
export type RegionText = string | ((params: TextParams) => unknown);

const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);
const param = (params: TextParams, name: string) => String(params[name] ?? "");

/** `closeOption`: the prefix when it already names the type, else the type's name and the prefix; then the title. */
function closeOption(params: TextParams): string {
  const name = param(params, "name");
  const prefix = param(params, "prefix");
  const title = param(params, "title");
  const head =
    prefix !== "" && prefix.toLowerCase().startsWith(name.toLowerCase()) ? prefix : prefix ? `${name} ${prefix}` : name;
  return `Close ${head}${title !== "" ? ` — ${title}` : ""}`;
}

export const REGION_COMMAND_TEXTS = {
  split: "Split here",
  insert: "Insert a region",
  mergePrevious: "Merge with “{title}”",
  mergeNext: "Merge “{title}” into this region",
  mergePreviousGeneric: "Merge with the previous region",
  mergeNextGeneric: "Merge the next region into this one",
  dissolve: "Dissolve “{title}”",
  exit: "Leave the region",
  unwrap: "Dissolve the region",
  move: "Move region",
  moveUp: "Move region up",
  moveDown: "Move region down",
  promote: "Promote region",
  demote: "Demote region",
  next: "Go to the next region",
  prev: "Go to the previous region",
  parent: "Go to the parent region",
  create: "Create a region",
  chooser: "Create a region: {count} types. Arrow keys and Enter, or a number, to choose. Escape cancels.",
  createOption: "{name}",
  createNext: (params: TextParams) => `Next ${lowerFirst(param(params, "name"))}`,
  slash: "{name}",
  closeCommand: "Close the region here",
  closeOption,
  closeChooser: "Close a region: {count} choices. Arrow keys and Enter, or a number, to choose. Escape cancels.",
  closeFooter: "↑↓ choose · ↵ close · Esc cancel",
  groupHere: "Here",
  groupNext: "Next",
  chooserFooter: "↑↓ choose · ↵ create · Esc cancel",
  hold: (params: TextParams) => `Hold ${param(params, "keys")} to ${lowerFirst(param(params, "label"))}`,
} satisfies Record<string, RegionText>;

export type RegionTextKey = keyof typeof REGION_COMMAND_TEXTS;
export type RegionTextOverrides = Partial<Record<RegionTextKey, RegionText>>;

function render(text: RegionText, params: TextParams): string {
  if (typeof text === "function") return String(text(params));
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => (name in params ? String(params[name]) : whole));
}

/** The text of a key, the override first. */
export function regionText(overrides: RegionTextOverrides, key: RegionTextKey, params: TextParams = {}): string {
  const override = overrides[key];
  if (override !== undefined) {
    try {
      return render(override, params);
    } catch (error) {
      console.warn(`region text "${key}" failed:`, error);
    }
  }
  return render(REGION_COMMAND_TEXTS[key], params);
}
