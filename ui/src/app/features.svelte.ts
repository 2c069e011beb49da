import { SvelteMap } from "svelte/reactivity";
import type { RootStore } from "./root.svelte";
import { readChoice, readStored, writeStored, writeSwitch } from "./storage";

type Feature = { id: string; fallback: boolean; key: string };

const FEATURES: readonly Feature[] = [{ id: "goals", fallback: true, key: "tansel.settings.feature.goals" }];

export const GOAL_LOOKS = ["ring", "line", "numbers"] as const;
export type GoalLook = (typeof GOAL_LOOKS)[number];
const GOAL_LOOK_KEY = "tansel.settings.goalLook";

const featureOf = (id: string) => FEATURES.find((feature) => feature.id === id);

/** The switchable features (the goals) and the look of goals in the plan. */
export class FeaturesStore {
  readonly states = new SvelteMap<string, boolean>();
  goalLook = $state<GoalLook>("ring");

  constructor(readonly app: RootStore) {}

  start(): void {
    for (const feature of FEATURES) {
      const stored = readStored(feature.key, "");
      this.states.set(feature.id, stored === "" ? feature.fallback : stored !== "0");
    }
    this.goalLook = readChoice(GOAL_LOOK_KEY, GOAL_LOOKS, "ring");
  }

  on(id: string): boolean {
    const feature = featureOf(id);
    return feature ? (this.states.get(id) ?? feature.fallback) : false;
  }

  set(id: string, on: boolean): void {
    const feature = featureOf(id);
    if (!feature) return;
    writeSwitch(feature.key, on);
    this.states.set(id, on);
  }

  setGoalLook(look: string): void {
    if (!(GOAL_LOOKS as readonly string[]).includes(look)) return;
    writeStored(GOAL_LOOK_KEY, look);
    this.goalLook = look as GoalLook;
  }
}
