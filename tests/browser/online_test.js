// The page online, in Debian's chromium, through a real zepra-relay on
// 127.0.0.1: a page and the native program meet by the match code the host
// shows and play a whole match with the same trace, either side hosting;
// pages watch two native players' match, from its start or come late, with
// the players' trace; Esc gives a page's wait for its peer up; a relay that is not there, a code it refuses, or an address the page cannot
// read, is said on the page, which plays on.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawn } = require("node:child_process");
const h = require("./harness.js");

const relayBinary = process.env.ZEPRA_RELAY_BINARY || path.join(h.root, "build", "zepra-relay");
const scripts = path.join(h.root, "tests", "online", "scripts");
// A joiner that holds the match mid-way for a late spectator (the online tests' own).
const holdingPlayer = path.join(path.dirname(h.binary), "tests", "online", "online_relay_test_player");

let server;
let launched;
let browser;
let relay;
let relayUrl;

// Resolves to the first match of `pattern` in what `stream` says (bounded).
function said(stream, pattern, what) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`${what} never said ${pattern}: ${text}`)), 20000);
    stream.on("data", (chunk) => {
      text += chunk;
      const found = pattern.exec(text);
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    });
  });
}

test.before(async () => {
  server = await h.serve();
  launched = await h.launch();
  browser = launched.context;
  relay = spawn(relayBinary, ["--listen", "127.0.0.1:0"], { stdio: ["ignore", "ignore", "pipe"] });
  relay.stderr.setEncoding("utf8");
  relayUrl = "ws://127.0.0.1:" + (await said(relay.stderr, /listening on 127\.0\.0\.1:([0-9]+)\n/, "zepra-relay"));
});
test.after(async () => {
  if (relay) relay.kill("SIGKILL");
  if (launched) await launched.close();
  if (server) await server.close();
});

// The native program headless on one of the online tests' scripts, online
// as `online` asks, in a folder of its own; `ended` resolves to its status
// and what it said.
function native(script, online) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zepra-online-page-"));
  const child = spawn(h.binary, ["--headless", path.join(scripts, script), ...online, "--relay", relayUrl,
    "--trace", "trace.jsonl", "--online-timeout", "20"], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  child.stderr.setEncoding("utf8");
  let stderr = "";
  child.stderr.on("data", (chunk) => { stderr += chunk; });
  const ended = new Promise((resolve) => child.on("exit", (status) => resolve({ status, stderr })));
  return { folder, child, ended, stderr: child.stderr };
}

// Opens the page online; the first picture comes once the match is on, so
// only the page's start is waited for here.
async function openOnline(query) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.Module && Module.zepraOnline);
  return { page, problems };
}

function statusOf(page) {
  return page.evaluate(() => document.getElementById("status").textContent);
}

async function codeShownBy(page) {
  await page.waitForFunction(() => /match code [A-Z0-9]{4}-[A-Z0-9]{4}/.test(document.getElementById("status").textContent),
    null, { timeout: 20000 });
  return /match code ([A-Z0-9]{4}-[A-Z0-9]{4})/.exec(await statusOf(page))[1];
}

async function traceAtTheEnd(page) {
  await page.waitForSelector("#over:not([hidden])", { timeout: 240000 });
  return page.evaluate(() => Module.zepraPage.trace);
}

function assertWholeMatch(trace) {
  assert.ok(trace.includes("IS THE WINNER"), "the match was played to its end");
  assert.ok(trace.endsWith('{"op":"end_program"}\n'), "the trace is whole");
}

test("a page joins the native program's match by its code and plays it with the same trace", async () => {
  const host = native("host.txt", ["--host"]);
  const code = await said(host.stderr, /match code: ([A-Z0-9]{4}-[A-Z0-9]{4})\n/, "the host");
  // Typed as a person might: small letters, no dash.
  const typed = (code.slice(0, 4) + code.slice(5)).toLowerCase();
  const { page, problems } = await openOnline(`?trace&relay=${encodeURIComponent(relayUrl)}&join=${typed}`);
  const pageTrace = await traceAtTheEnd(page);
  const { status, stderr } = await host.ended;
  assert.equal(status, 0, stderr);
  const nativeTrace = fs.readFileSync(path.join(host.folder, "trace.jsonl"), "utf8");
  assertWholeMatch(nativeTrace);
  assert.equal(pageTrace, nativeTrace, "the page's trace is the host's");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the native program joins a page's match by the code the page shows, with the same trace", async () => {
  const { page, problems } = await openOnline(`?trace&host&relay=${encodeURIComponent(relayUrl)}`);
  const code = await codeShownBy(page);
  // The joiner's script answers the prompts; its own cycle's keys steer.
  const joiner = native("host.txt", ["--join", code]);
  const pageTrace = await traceAtTheEnd(page);
  const { status, stderr } = await joiner.ended;
  assert.equal(status, 0, stderr);
  const nativeTrace = fs.readFileSync(path.join(joiner.folder, "trace.jsonl"), "utf8");
  assertWholeMatch(nativeTrace);
  assert.equal(pageTrace, nativeTrace, "the page's trace is the joiner's");
  assert.deepEqual(problems, []);
  await page.close();
});

test("pages watch two native players' match, from its start and come late, with the host's trace", async () => {
  const host = native("host.txt", ["--host"]);
  const code = await said(host.stderr, /match code: ([A-Z0-9]{4}-[A-Z0-9]{4})\n/, "the host");
  const watching = `?trace&relay=${encodeURIComponent(relayUrl)}&watch=${code.toLowerCase()}`;
  const early = await openOnline(watching);
  await early.page.waitForFunction((shown) => document.getElementById("status").textContent.includes(`watching the match ${shown}`),
    code, { timeout: 20000 });
  // The joiner holds the match mid-way (for 15 s at most, within the
  // host's 20 s --online-timeout) while a page
  // comes late: that page runs silently to where the players stand, and
  // watches live from there.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zepra-online-page-"));
  const joiner = spawn(holdingPlayer, [relayUrl, code, path.join(scripts, "join.txt"), "300", "hold", "go", "15"],
    { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  joiner.stderr.setEncoding("utf8");
  let joinerSaid = "";
  joiner.stderr.on("data", (chunk) => { joinerSaid += chunk; });
  const joinerEnded = new Promise((resolve) => joiner.on("exit", (status) => resolve(status)));
  await said(joiner.stderr, /(holding)/, "the joiner");
  const late = await openOnline(watching);
  await late.page.waitForFunction((shown) => document.getElementById("status").textContent.includes(`watching the match ${shown}`),
    code, { timeout: 20000 });
  fs.writeFileSync(path.join(folder, "go"), "");
  // A spectator types nothing: keys at its page go nowhere.
  await early.page.keyboard.press("KeyW");
  await early.page.keyboard.press("Digit8");
  const traces = await Promise.all([traceAtTheEnd(early.page), traceAtTheEnd(late.page)]);
  assert.equal(await joinerEnded, 0, joinerSaid);
  const { status, stderr } = await host.ended;
  assert.equal(status, 0, stderr);
  const hostTrace = fs.readFileSync(path.join(host.folder, "trace.jsonl"), "utf8");
  assertWholeMatch(hostTrace);
  assert.equal(traces[0], hostTrace, "the page watching from the start has the host's trace");
  const lateEnd = await late.page.evaluate(() => document.getElementById("over-text").textContent);
  assert.equal(traces[1], hostTrace, `the page come late has the host's trace (it ended: ${lateEnd})`);
  assert.deepEqual(early.problems, []);
  assert.deepEqual(late.problems, []);
  await early.page.close();
  await late.page.close();
});

test("a relay that is not there, a refused code and a damaged address are said on the page", async () => {
  // A port nobody listens on: the relay's own port once it is gone is not
  // at hand, so one is taken and let go.
  const net = require("node:net");
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const cases = [
    { query: `?host&relay=ws://127.0.0.1:${port}`, where: "#over-text", says: `cannot reach the relay at 127.0.0.1:${port}` },
    { query: `?join=ZZZZ-ZZZZ&relay=${encodeURIComponent(relayUrl)}`, where: "#over-text", says: "the relay refused: no match has the code ZZZZ-ZZZZ" },
    { query: "?host&relay=http://nowhere", where: "#status", says: "is no relay address" },
    { query: `?join=nonsense&relay=${encodeURIComponent(relayUrl)}`, where: "#status", says: "join= takes a match code" },
    { query: `?watch=ZZZZ-ZZZZ&relay=${encodeURIComponent(relayUrl)}`, where: "#over-text", says: "no match has the code ZZZZ-ZZZZ" },
  ];
  for (const { query, where, says } of cases) {
    const { page, problems } = await openOnline(query);
    await page.waitForFunction(([selector, text]) => document.querySelector(selector).textContent.includes(text),
      [where, says], { timeout: 20000 });
    if (where === "#status") {
      // The page plays as usual: its first picture comes.
      await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
    }
    assert.deepEqual(problems.filter((problem) => !problem.includes("WebSocket")), [], query);
    await page.close();
  }
});

test("Esc while a page waits to be joined gives the wait up, says why, and opens the menu", async () => {
  const { page, problems } = await openOnline(`?host&relay=${encodeURIComponent(relayUrl)}`);
  await codeShownBy(page);
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => document.getElementById("over-text").textContent.includes("cancelled before the online match began"),
    null, { timeout: 20000 });
  await page.waitForFunction(() => Module.zepraPage.menuIsOpen === true, null, { timeout: 5000 });
  // The menu's choices work: 1 plays two at this keyboard, recorded as ever.
  await page.keyboard.press("Digit1");
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("recording this match"),
    null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => Module.zepraPage.menuIsOpen), false);
  assert.deepEqual(problems.filter((problem) => !problem.includes("WebSocket")), []);
  await page.close();
});

test("a visit that plays at the page loads the local build; the menu's online way opens the online build", async () => {
  // A relay named, but no match asked for: the page plays here, and its
  // download has no online code in it.
  server.sent.length = 0;
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(server.url + `?relay=${encodeURIComponent(relayUrl)}`);
  await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
  const fetched = () => server.sent.map(({ name }) => name);
  assert.ok(fetched().includes("/zepra.wasm"), JSON.stringify(fetched()));
  for (const online of ["/zepra-online.wasm", "/zepra-online.js", "/online.js"]) {
    assert.ok(!fetched().includes(online), online + " was fetched: " + JSON.stringify(fetched()));
  }
  assert.equal(await page.evaluate(() => window.Module.zepraOnline), undefined);
  // Esc, 4 Online, 1 host a match: the page opens the relay's address,
  // whose build hosts the match and shows its code.
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => Module.zepraPage.menuIsOpen === true);
  await page.keyboard.press("4");
  await page.keyboard.press("1");
  await page.waitForURL(/[?&]host\b/);
  const address = new URL(page.url());
  assert.equal(address.searchParams.get("relay"), relayUrl);
  await page.waitForFunction(() => window.Module && Module.zepraOnline);
  assert.match(await codeShownBy(page), /^[A-Z0-9]{4}-[A-Z0-9]{4}$/);
  assert.ok(fetched().includes("/zepra-online.wasm") && fetched().includes("/online.js"), JSON.stringify(fetched()));
  assert.deepEqual(problems, []);
  await page.close();
});

// Types for the host page as a person would: no to the instructions, then
// Space now and then to start each round and no to another match at its
// end, until the match is over. The cycles are left to run into the walls,
// so a match takes about a minute.
async function answerPrompts(page) {
  await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null, null, { timeout: 20000 });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  await page.keyboard.press("Shift+N");
  while (await page.evaluate(() => document.getElementById("over").hidden)) {
    await page.keyboard.press("Space");
    // The prompts take capitals only (CapsLock on, as the game asks).
    await page.keyboard.press("Shift+N");
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

test("two pages play a whole match through the relay with the same trace", async () => {
  // Each page in a browser of its own, as two players have them: neither
  // is a tab behind another, whose timers a browser may slow.
  const other = await h.launch();
  try {
    const { page: hostPage, problems: hostProblems } = await openOnline(`?trace&host&relay=${encodeURIComponent(relayUrl)}`);
    const code = await codeShownBy(hostPage);
    const joinPage = await other.context.newPage();
    const joinProblems = [];
    joinPage.on("pageerror", (error) => joinProblems.push(String(error)));
    await joinPage.goto(server.url + `?trace&relay=${encodeURIComponent(relayUrl)}&join=${code}`);
    const typing = answerPrompts(hostPage);
    const [hostTrace, joinTrace] = await Promise.all([traceAtTheEnd(hostPage), traceAtTheEnd(joinPage)]);
    await typing;
    assertWholeMatch(hostTrace);
    assert.equal(joinTrace, hostTrace, "the joiner's trace is the host's");
    assert.deepEqual(hostProblems, []);
    assert.deepEqual(joinProblems, []);
    await hostPage.close();
  } finally {
    await other.close();
  }
});
