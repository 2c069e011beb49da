// Where the writer's assistant runs, as the explanation panel offers it, and Tansel's promises.

export const VOICES = ["local", "server", "online"] as const;
export type Voice = (typeof VOICES)[number];

/** The colour class of each voice's tag: safe, conditional, by the provider's rules. */
export const VOICE_TAG: Readonly<Record<Voice, string>> = { local: "sur", server: "cond", online: "regles" };

export const PROMISES = [
  "neverSends",
  "offUntilOn",
  "booksOneByOne",
  "rightsOneByOne",
  "noEdits",
  "journaled",
] as const;
