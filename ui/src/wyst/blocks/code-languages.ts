// The code block's languages, apart from the block so that its view can offer them.

/** The languages the language picker always offers, in its order. */
export const CODE_LANGUAGES = [
  "plaintext",
  "javascript",
  "typescript",
  "html",
  "css",
  "json",
  "python",
  "rust",
  "bash",
  "markdown",
  "sql",
  "go",
] as const;
