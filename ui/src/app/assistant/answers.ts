// The shapes the assistant's answers take: a tool result, the JSON text of a tool's answer, a
// refusal, and the check of a call's arguments against its tool's schema.

/** A refusal whose message is answered to the assistant as it stands. */
export class ToolError extends Error {
  override readonly name = "ToolError";
}

export const GENERIC_REFUSAL = "Tansel could not answer this request.";

export interface ToolResult {
  readonly content: readonly [{ readonly type: "text"; readonly text: string }];
  readonly isError?: true;
}

export function toolResult(text: string, refusal = false): ToolResult {
  const content = [{ type: "text", text }] as const;
  return refusal ? { content, isError: true } : { content };
}

/** Two spaces per level, keys in the order given, unset fields left out, no final line break. */
export const toolJson = (value: unknown): string => JSON.stringify(value, null, 2);

export interface PropertySchema {
  readonly type: "string" | "integer" | "boolean";
  readonly minimum?: number;
  readonly description: string;
}

export interface InputSchema {
  readonly type: "object";
  readonly properties: Readonly<Record<string, PropertySchema>>;
  readonly required?: readonly string[];
  readonly additionalProperties: false;
}

export type Arguments = Readonly<Record<string, unknown>>;

export const isObject = (value: unknown): value is Arguments =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const PASSES: Readonly<Record<PropertySchema["type"], (value: unknown) => boolean>> = {
  string: (value) => typeof value === "string",
  boolean: (value) => typeof value === "boolean",
  integer: (value) => typeof value === "number" && Number.isInteger(value),
};

const EXPECTED: Readonly<Record<PropertySchema["type"], string>> = {
  string: "a string",
  boolean: "a boolean",
  integer: "an integer",
};

/** Throws the first fault of the arguments: not an object, a missing, unknown or invalid argument. */
export function checkArguments(schema: InputSchema, args: unknown): asserts args is Arguments {
  if (!isObject(args)) throw new ToolError("The arguments must be an object.");
  for (const name of schema.required ?? []) {
    if (!Object.hasOwn(args, name)) throw new ToolError(`Missing argument "${name}".`);
  }
  for (const [name, value] of Object.entries(args)) {
    const property = Object.hasOwn(schema.properties, name) ? schema.properties[name] : undefined;
    if (!property) {
      if (!schema.additionalProperties) throw new ToolError(`Unknown argument "${name}".`);
      continue;
    }
    if (!PASSES[property.type](value))
      throw new ToolError(`Invalid argument "${name}": expected ${EXPECTED[property.type]}.`);
    if (property.minimum !== undefined && (value as number) < property.minimum) {
      throw new ToolError(`Invalid argument "${name}": must be at least ${property.minimum}.`);
    }
  }
}
