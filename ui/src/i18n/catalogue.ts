import { en } from "./en";
import { fr } from "./fr";

/** The catalogue's shape is the English one; French must hold the same keys. */
export type Catalogue = typeof en;

export const catalogue: Record<"en" | "fr", Catalogue> = { en, fr };
