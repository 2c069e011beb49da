// Median timings, and ratios against a baseline measured in the same run.
export interface Timing {
  readonly name: string;
  readonly medianMs: number;
}

export async function measure(name: string, run: () => unknown, rounds = 15, warmup = 3): Promise<Timing> {
  for (let i = 0; i < warmup; i += 1) await run();
  const samples: number[] = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = performance.now();
    await run();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { name, medianMs: samples[Math.floor(samples.length / 2)]! };
}

export function report(baseline: Timing, others: readonly Timing[]): void {
  console.log(`${baseline.name}: ${baseline.medianMs.toFixed(1)} ms (baseline)`);
  for (const timing of others) {
    console.log(`${timing.name}: ${timing.medianMs.toFixed(1)} ms, ${(timing.medianMs / baseline.medianMs).toFixed(2)}x the baseline`);
  }
}
