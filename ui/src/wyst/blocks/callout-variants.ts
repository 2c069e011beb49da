// The callout's five kinds and their icons, apart from the block so that its view can draw them.
export const CALLOUT_VARIANTS = ["note", "tip", "important", "warning", "caution"] as const;
export type CalloutVariant = (typeof CALLOUT_VARIANTS)[number];

const ICONS: Record<CalloutVariant, string> = {
  note: "\u2139\ufe0f",
  tip: "\u{1f4a1}",
  important: "\u2757",
  warning: "\u26a0\ufe0f",
  caution: "\u{1f6d1}",
};

/** A stored or read variant: one of the five, else `note`. */
export function calloutVariant(value: unknown): CalloutVariant {
  const lower = typeof value === "string" ? value.toLowerCase() : "";
  return (CALLOUT_VARIANTS as readonly string[]).includes(lower) ? (lower as CalloutVariant) : "note";
}

export const calloutIcon = (variant: unknown) => ICONS[calloutVariant(variant)];
