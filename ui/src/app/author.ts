// The writer's name for the exports and where its surname begins, kept in local storage.

import { nameWords, type AuthorCuts } from "../export/surname";
import { readStored, writeStored } from "./storage";

export const AUTHOR_KEY = "tansel.export.author";
export const AUTHOR_CUTS_KEY = "tansel.export.authorCuts";

export const readAuthorName = (): string => readStored(AUTHOR_KEY, "");
export const writeAuthorName = (name: string): void => writeStored(AUTHOR_KEY, name);

export function readAuthorCuts(): AuthorCuts {
  try {
    const parsed: unknown = JSON.parse(readStored(AUTHOR_CUTS_KEY, "{}"));
    return parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as AuthorCuts) : {};
  } catch {
    return {};
  }
}

/** Stores where the surname of a name begins; returns every stored cut. */
export function writeAuthorCut(name: string, index: number): AuthorCuts {
  const cuts = { ...readAuthorCuts(), [nameWords(name).join(" ")]: index };
  writeStored(AUTHOR_CUTS_KEY, JSON.stringify(cuts));
  return cuts;
}
