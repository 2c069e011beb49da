// Prints a vitest JSON report's failures, one "failed: " line each, then the suites' last line:
// "N passed, N failed". A file that failed before running any test counts as one failure.
import { readFileSync } from "node:fs";
import { relative } from "node:path";

const report = JSON.parse(readFileSync(process.argv[2], "utf8"));
let brokenFiles = 0;
for (const file of report.testResults) {
  const name = relative(process.cwd(), file.name);
  if (file.status === "failed" && file.assertionResults.length === 0) {
    brokenFiles += 1;
    console.log(`failed: ${name} (did not run)`);
  }
  for (const test of file.assertionResults) {
    if (test.status === "failed") console.log(`failed: ${name} > ${test.fullName}`);
  }
}
console.log(`${report.numPassedTests} passed, ${report.numFailedTests + brokenFiles} failed`);
