#!/usr/bin/env node
// Where a key's time goes in WebKitGTK, the window's own engine: the novel of the keystroke
// benchmark (keystroke.mjs) resumed in MiniBrowser against the stand-in back end, or one of its
// two plain pages, typed into in its middle paragraph with real key presses from the X server
// (xdotool), recorded by the engine's own inspector (its HTTP remote inspector, spoken to over a
// WebSocket). "timeline" sums the inspector's timeline per key: the rendering frames by kind (the
// key's task, the rendering update, timers) and within them events, scripts, style, layout and
// paint; what a frame holds beyond its records is the engine's own unrecorded work. "samples" is
// the script profiler alone (the timeline's records slow the scripts down): the scripts' sampled
// call tree per key, from their entry points. "opening" records both, in all, from the click on the
// library's "Resume" to the editor editable instead of keys (the side is the app's, the keys 1).
// Built unminified, so the functions keep their names. Not a benchmark: it prints no ratio. Needs a
// display (bench/novel/run-profile-webkit gives one).
// Run from ui/: bench/novel/run-profile-webkit [app|floor|bare] [keys] [timeline|samples|opening]
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { builtPageServer, freePort, libraryStandIn } from "../browsers.mjs";
import { novelBook } from "./novelBook.mjs";

const SIDE = process.argv[2] ?? "app";
const KEYS = Number(process.argv[3] ?? 100);
const MODE = process.argv[4] ?? "timeline";
const WARM_UP = 20;
const LETTERS = "abcdefghijklmnopqrstuvwxyz ";
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const { bookBody, measure } = novelBook();
const server = await builtPageServer(["index.html", "bench/novel/plain.html"], {
  middleware: libraryStandIn(bookBody),
  minify: false,
});
const address = SIDE === "app" ? `${server.base}/index.html` : `${server.base}/bench/novel/plain.html?${SIDE}`;
const port = await freePort();
const browser = spawn(MINIBROWSER, ["--geometry=1280x800", address], {
  env: { ...process.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
  stdio: "ignore",
});

/** The page's inspector: its commands answered in order, its events kept. */
async function connect(port) {
  let socketPath;
  for (let tries = 0; !socketPath; tries++) {
    if (tries > 300) throw new Error("no inspectable page");
    await sleep(200);
    const listing = await fetch(`http://127.0.0.1:${port}/`).then(
      (answer) => answer.text(),
      () => "",
    );
    socketPath = listing.match(/\/socket\/\d+\/\d+\/WebPage/)?.[0];
  }
  const socket = new WebSocket(`ws://127.0.0.1:${port}${socketPath}`);
  await new Promise((done, fail) => ((socket.onopen = done), (socket.onerror = fail)));
  let target;
  let next = 1;
  const waiting = new Map();
  const events = [];
  socket.onmessage = ({ data }) => {
    const message = JSON.parse(data);
    if (message.method === "Target.targetCreated") target = message.params.targetInfo.targetId;
    if (message.method !== "Target.dispatchMessageFromTarget") return;
    const inner = JSON.parse(message.params.message);
    if (inner.id !== undefined && waiting.has(inner.id)) {
      waiting.get(inner.id)(inner);
      waiting.delete(inner.id);
    } else if (inner.method) events.push(inner);
  };
  while (!target) await sleep(50);
  const send = (method, params = {}) =>
    new Promise((done) => {
      const id = next++;
      waiting.set(id, done);
      const message = JSON.stringify({ id, method, params });
      socket.send(
        JSON.stringify({ id: next++, method: "Target.sendMessageToTarget", params: { targetId: target, message } }),
      );
    });
  /** The expression's value; a promise is waited for. Throws what the page threw. */
  const evaluate = async (expression) => {
    let answer = await send("Runtime.evaluate", { expression, returnByValue: true });
    const result = answer.result?.result;
    if (result?.className === "Promise")
      answer = await send("Runtime.awaitPromise", { promiseObjectId: result.objectId, returnByValue: true });
    if (answer.error || answer.result?.wasThrown) throw new Error(JSON.stringify(answer.error ?? answer.result.result));
    return answer.result.result.value;
  };
  /** Polls the expression until it holds: a page that loads again meanwhile loses no promise. */
  const until = async (expression, seconds = 400) => {
    for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
      if (await evaluate(expression).catch(() => false)) return;
    }
    throw new Error(`waited in vain for ${expression}`);
  };
  for (const method of ["Inspector.enable", "Inspector.initialized"]) await send(method);
  return { send, evaluate, until, events };
}

const EDITOR_ROOT = "document.querySelector('.manuscript [data-wyst-root]')";
const LIBRARY_SHOWN = "!!(window.__tanselMounted && document.querySelector('.row.on .row-hint'))";
const UNDRAWN_NONE = "!document.querySelector('.wyst-region-body.undrawn')";

/** Clicks the library row's "Resume" and waits for the editor editable, the caret back in it. */
async function resume({ evaluate, until }) {
  await evaluate("document.querySelector('.row.on .row-hint').click(), true");
  const root = EDITOR_ROOT;
  await until(
    `!!${root} && document.activeElement === ${root} && ${root}.contains(document.getSelection().anchorNode)`,
  );
}

/** The opening, from the click on "Resume" to the editor editable: the timeline and the samples. */
async function openAndReport(inspector) {
  const { send, evaluate, until, events } = inspector;
  // PROFILE_OPENINGS="2" records the second opening: the first, unrecorded, ran the code once.
  for (let earlier = Number(process.env.PROFILE_OPENINGS ?? 1) - 1; earlier > 0; earlier--) {
    await until(LIBRARY_SHOWN);
    await sleep(3000);
    await resume(inspector);
    await until(UNDRAWN_NONE);
    await sleep(2000);
    await evaluate(`document.querySelector('.corner-button[aria-label="Library"]').click(), true`);
  }
  await until(LIBRARY_SHOWN);
  await sleep(3000);
  for (const method of ["Timeline.enable", "Page.enable"]) await send(method);
  await send("Timeline.setInstruments", { instruments: ["Timeline", "ScriptProfiler"] });
  await send("ScriptProfiler.startTracking", { includeSamples: true });
  await send("Timeline.start", { maxCallStackDepth: 5 });
  await resume(inspector);
  await send("Timeline.stop");
  await send("ScriptProfiler.stopTracking");
  await sleep(1000);
  console.log(`the opening, ${MODE}, in all:`);
  printTimeline(events.filter((event) => event.method === "Timeline.eventRecorded"));
  printSamples(events.find((event) => event.method === "ScriptProfiler.trackingComplete").params.samples);
}

async function typeAndReport(inspector) {
  const { send, evaluate, until, events } = inspector;
  if (SIDE === "app") {
    await until(LIBRARY_SHOWN);
    await resume(inspector);
    await until(UNDRAWN_NONE);
    await evaluate(`((${measure})(${EDITOR_ROOT}), true)`);
  } else await until("window.benchReady === true");
  // A rule or a script to try, before the keys (PROFILE_CSS="…", PROFILE_SCRIPT="…"): what it
  // saves is seen beside a run without; PROFILE_REPORT prints what the script noted, and
  // PROFILE_MEMORY=1 the web process's memory after the keys.
  const rule = process.env.PROFILE_CSS;
  if (rule)
    await evaluate(
      `document.head.append(Object.assign(document.createElement("style"), { textContent: ${JSON.stringify(rule)} })), true`,
    );
  if (process.env.PROFILE_SCRIPT) await evaluate(`(${process.env.PROFILE_SCRIPT}), true`);
  // The place drawing's last slices and the opening's saves are over before the keys.
  await sleep(3000);
  const windows = execFileSync("xdotool", ["search", "--onlyvisible", "--class", "MiniBrowser"], { encoding: "utf8" });
  const id = windows.trim().split("\n")[0];
  execFileSync("xdotool", ["windowfocus", "--sync", id]);
  const press = async (i) => {
    const letter = LETTERS[i % LETTERS.length];
    execFileSync("xdotool", ["key", "--window", id, letter === " " ? "space" : letter]);
    await evaluate("window.benchSettled().then(() => true)");
    await sleep(30);
  };
  for (let i = 0; i < WARM_UP; i++) await press(i);
  if (MODE === "timeline") {
    // As the inspector's own front end starts a recording: the timeline's clock starts with it.
    for (const method of ["Timeline.enable", "Page.enable"]) await send(method);
    await send("Timeline.setInstruments", { instruments: ["Timeline", "ScriptProfiler"] });
  }
  await send("ScriptProfiler.startTracking", { includeSamples: true });
  if (MODE === "timeline") await send("Timeline.start", { maxCallStackDepth: 5 });
  for (let i = WARM_UP; i < WARM_UP + KEYS; i++) await press(i);
  if (MODE === "timeline") await send("Timeline.stop");
  await send("ScriptProfiler.stopTracking");
  await sleep(1000);
  // The keys' times are not printed: this engine stamps a key from the X server with the server's
  // clock, not the page's (the keystroke benchmarks' own keys are stamped by the page).
  console.log(`${SIDE}, ${MODE}, ${KEYS} keys, per key:`);
  // What the tried script noted meanwhile (PROFILE_REPORT="…", an expression of the page's).
  if (process.env.PROFILE_REPORT) console.log(JSON.stringify(await evaluate(process.env.PROFILE_REPORT)));
  if (process.env.PROFILE_MEMORY) await printMemory(send, events);
  if (MODE === "timeline") printTimeline(events.filter((event) => event.method === "Timeline.eventRecorded"));
  else printSamples(events.find((event) => event.method === "ScriptProfiler.trackingComplete").params.samples);
}

/**
 * After a full collection, the engine's own account of the web process's memory by kind (its
 * inspector's memory instrument; "other" holds the compiled CRDT engine's memory and the
 * workers') and the process's resident set, read from /proc.
 */
async function printMemory(send, events) {
  await send("Heap.enable");
  await send("Heap.gc");
  await send("Memory.startTracking");
  await sleep(2500);
  await send("Memory.stopTracking");
  await sleep(500);
  const last = events.filter((event) => event.method === "Memory.trackingUpdate").at(-1);
  const kinds = (last?.params.event.categories ?? []).map(({ type, size }) => `${type} ${Math.round(size / 2 ** 20)}`);
  console.log(`memory by kind, MB: ${kinds.join(", ")}`);
  for (const pid of execFileSync("pgrep", ["-P", String(browser.pid)], { encoding: "utf8" })
    .trim()
    .split("\n")) {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const rss = Number(status.match(/VmRSS:\s*(\d+)/)?.[1] ?? 0);
    console.log(`resident set of ${status.match(/Name:\s*(\S+)/)?.[1]}: ${Math.round(rss / 1024)} MB`);
  }
}

const durationOf = (record) => ((record.endTime ?? record.startTime) - record.startTime) * 1000;
const scriptOf = (record) =>
  record.data?.scriptName ? `${String(record.data.scriptName).split("/").pop()}:${record.data.scriptLine}` : "";

/** Per key: each kind of frame, its own unrecorded time, and the records inside it by kind. */
function printTimeline(recorded) {
  const frames = new Map();
  for (const { params } of recorded) {
    const frame = params.record;
    const kind = frame.data?.name ?? frame.type;
    const sums = frames.get(kind) ?? { total: 0, own: 0, count: 0, inside: new Map() };
    frames.set(kind, sums);
    sums.total += durationOf(frame);
    sums.own += durationOf(frame);
    sums.count += 1;
    for (const child of frame.children ?? []) {
      sums.own -= durationOf(child);
      const callees = (child.children ?? []).filter((each) => each.type === "FunctionCall").map(scriptOf);
      const label = [child.type, child.data?.type, [...new Set(callees)].join(" ")].filter(Boolean).join(" ");
      sums.inside.set(label, (sums.inside.get(label) ?? 0) + durationOf(child));
    }
  }
  const perKey = (ms) => (ms / KEYS).toFixed(2).padStart(6);
  for (const [kind, sums] of [...frames].sort((a, b) => b[1].total - a[1].total)) {
    console.log(
      `${perKey(sums.total)} ms ${kind} (${(sums.count / KEYS).toFixed(1)} a key), unrecorded ${perKey(sums.own)}`,
    );
    for (const [label, ms] of [...sums.inside].sort((a, b) => b[1] - a[1]).slice(0, 12))
      if (ms / KEYS >= 0.05) console.log(`    ${perKey(ms)} ${label}`);
  }
}

// The engine's promise machinery, between a script's entry and its own functions.
const PLUMBING = /^(asyncFunctionResume|promiseReactionJob|promiseReactionJobWithoutPromise|(anonymous)) :\d*$/;

// The script profiler takes a sample of the page's thread every millisecond while a script runs.
const SAMPLE_MS = 1;

/** The scripts' call tree per key, from their entry points, branches under 0.05 ms left out. */
function printSamples({ stackTraces }) {
  const tree = { count: 0, children: new Map() };
  for (const { stackFrames } of stackTraces) {
    let node = tree;
    for (const frame of [...stackFrames].reverse()) {
      const name = `${frame.name || "(anonymous)"} ${String(frame.url ?? "")
        .split("/")
        .pop()}:${frame.line ?? ""}`;
      if (PLUMBING.test(name)) continue;
      if (!node.children.has(name)) node.children.set(name, { count: 0, children: new Map() });
      node = node.children.get(name);
      node.count += 1;
    }
  }
  console.log(`${((stackTraces.length * SAMPLE_MS) / KEYS).toFixed(2)} ms of scripts a key`);
  const print = (node, indent, depth) => {
    for (const [name, child] of [...node.children].sort((a, b) => b[1].count - a[1].count)) {
      const ms = (child.count * SAMPLE_MS) / KEYS;
      if (ms < 0.05 || depth > 14) continue;
      console.log(`${indent}${ms.toFixed(2)} ${name}`);
      print(child, indent + "  ", depth + 1);
    }
  };
  print(tree, "", 0);
}

try {
  const inspector = await connect(port);
  await (MODE === "opening" ? openAndReport(inspector) : typeAndReport(inspector));
} finally {
  browser.kill();
  await server.close();
}
process.exit(0);
