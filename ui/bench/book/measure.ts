// Median timings, with the cases interleaved round by round so that the machine's load falls on
// all of them alike, and ratios against the baseline measured in the same run.
export interface Case {
  readonly name: string;
  readonly run: () => unknown;
}

export interface Timing {
  readonly name: string;
  readonly medianMs: number;
}

export async function measure(cases: readonly Case[], rounds = 15, warmup = 3): Promise<Timing[]> {
  const samples = cases.map(() => [] as number[]);
  for (let round = 0; round < warmup + rounds; round += 1) {
    for (const [i, item] of cases.entries()) {
      const start = performance.now();
      await item.run();
      if (round >= warmup) samples[i]!.push(performance.now() - start);
    }
  }
  return cases.map((item, i) => {
    const sorted = samples[i]!.sort((a, b) => a - b);
    return { name: item.name, medianMs: sorted[Math.floor(sorted.length / 2)]! };
  });
}

/** The first timing is the baseline. */
export function report([baseline, ...others]: readonly Timing[]): void {
  if (!baseline) return;
  console.log(`${baseline.name}: ${baseline.medianMs.toFixed(1)} ms (baseline)`);
  for (const timing of others) {
    console.log(
      `${timing.name}: ${timing.medianMs.toFixed(1)} ms, ${(timing.medianMs / baseline.medianMs).toFixed(2)}x the baseline`,
    );
  }
}
