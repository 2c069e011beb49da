import { readFileSync } from "node:fs";
import { resolve } from "node:path";

/** The repository's shared fixture folder (tests/fixtures), read by the C++ tests too. */
const FIXTURES = resolve(import.meta.dirname, "../../tests/fixtures");

export const readFixture = (path: string): Uint8Array => new Uint8Array(readFileSync(resolve(FIXTURES, path)));
