import { plural } from "./active";

export const en = {
  app: { name: "Tansel", channels: { alpha: "alpha", beta: "beta" } },
  book: { status: { saved: "Saved", pending: "Edited", saving: "Saving…", error: "Not saved" } },
  plan: { blocks: (n: number) => plural(n, { one: "# block", other: "# blocks" }) },
  time: { today: "today", justNow: "just now", inMonth: (month: string) => `in ${month}` },
};
