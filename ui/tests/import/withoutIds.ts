/** A serialised book without its block ids, which differ between two builds of the same content. */
export const withoutIds = (value: unknown): unknown =>
  JSON.parse(JSON.stringify(value, (key, inner) => (key === "id" || key === "uid" ? undefined : inner)));
