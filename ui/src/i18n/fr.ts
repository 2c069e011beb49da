import { plural } from "./active";
import type { Catalogue } from "./catalogue";

export const fr: Catalogue = {
  app: { name: "Tansel", channels: { alpha: "alpha", beta: "bêta" } },
  book: { status: { saved: "Enregistré", pending: "Modifié", saving: "Enregistrement…", error: "Pas enregistré" } },
  plan: { blocks: (n: number) => plural(n, { one: "# bloc", other: "# blocs" }) },
  time: { today: "aujourd’hui", justNow: "à l’instant", inMonth: (month: string) => `en ${month}` },
};
