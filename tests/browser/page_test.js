// The page in Debian's chromium against the native program: the canvas must
// hold, pixel for pixel, what `zepra --headless` shoots at the same moment
// (the title, the first arena, a crash, a steered round), the lock-key
// note must follow the key events, and a match saved from the page must
// replay natively with the page's own trace (and a native one in the page).
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness.js");

let server;
let launched;
let browser;

test.before(async () => {
  server = await h.serve();
  launched = await h.launch();
  browser = launched.context;
});
test.after(async () => {
  if (launched) await launched.close();
  if (server) await server.close();
});

// The native program's shot at the end of `script` (which must not end the
// run before it), as RGBA.
function nativeShot(script) {
  const run = h.runNative(script + "shot page-moment.png\n");
  assert.equal(run.status, 0, run.stderr);
  return h.readPng(path.join(run.folder, "page-moment.png"));
}

// A recording saved from the page ends with `end` where it was saved: the
// native shot of that moment is taken just before it.
function nativeShotOfRecording(recording) {
  const lines = recording.trimEnd().split("\n");
  assert.equal(lines[lines.length - 1], "end", "a recording saved mid-match ends with end");
  return nativeShot(lines.slice(0, -1).join("\n") + "\n");
}

function assertSamePicture(actual, expected, what) {
  const { differing, first } = h.compare(actual, expected);
  if (differing !== 0 && process.env.ZEPRA_KEEP_PICTURES) {
    h.writePng(path.join(process.env.ZEPRA_KEEP_PICTURES, `${what}-page.png`), actual);
    h.writePng(path.join(process.env.ZEPRA_KEEP_PICTURES, `${what}-native.png`), expected);
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ${first}`);
}

// A checksum of the canvas's rows `top` and on, cheap enough to poll.
function canvasChecksum(page, top = 0) {
  return page.evaluate((from) => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, from, canvas.width, canvas.height - from).data;
    let sum = canvas.width;
    let lit = false;
    for (let at = 0; at < data.length; at += 4) {
      const colour = data[at] * 65536 + data[at + 1] * 256 + data[at + 2];
      sum = (Math.imul(sum, 31) + colour) | 0;
      lit = lit || colour !== 0;
    }
    return `${lit ? "lit" : "dark"}:${sum}`;
  }, top);
}
const kRow25 = 192;

// Waits until the picture has not changed for `quietMs` (a prompt, or the
// pause after a crash), at most `limitMs`.
async function waitForStillPicture(page, quietMs = 400, limitMs = 20000) {
  const started = Date.now();
  let last = await canvasChecksum(page);
  let since = Date.now();
  while (Date.now() - started < limitMs) {
    await page.waitForTimeout(20);
    const now = await canvasChecksum(page);
    if (now !== last) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) {
      return;
    }
  }
  throw new Error("the picture never stood still");
}

// Waits until row 25 passes `test`, then for the picture to stand still.
async function waitForRow25(page, test) {
  const started = Date.now();
  while (!test(await canvasChecksum(page, kRow25))) {
    if (Date.now() - started > 30000) throw new Error("row 25 never showed what was awaited");
    await page.waitForTimeout(20);
  }
  await waitForStillPicture(page, 300);
}

async function saveRecording(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  const file = await download.path();
  return { name: download.suggestedFilename(), text: fs.readFileSync(file, "utf8") };
}

// The canvas at the instant the save button is pressed, and the recording
// it saves: the recording ends where the page stood at that instant.
async function pictureAndRecording(page) {
  const [download, picture] = await Promise.all([
    page.waitForEvent("download"),
    page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      document.getElementById("save").click();
      let text = "";
      for (let at = 0; at < data.length; at += 8192) {
        text += String.fromCharCode.apply(null, data.subarray(at, at + 8192));
      }
      return { width: canvas.width, height: canvas.height, data: btoa(text) };
    }),
  ]);
  const text = fs.readFileSync(await download.path(), "utf8");
  return {
    picture: { width: picture.width, height: picture.height, data: Buffer.from(picture.data, "base64") },
    recording: text,
  };
}

test("the canvas shows what the native program shoots: title, first arena, a crash, a steered round", async () => {
  const { page, problems } = await h.openPage(browser, server);
  await waitForStillPicture(page);
  assertSamePicture(await h.canvasPixels(page), nativeShot("idle\n"), "the title");

  await page.keyboard.press("Shift+N");
  await waitForStillPicture(page);
  assertSamePicture(await h.canvasPixels(page), nativeShot("idle\nkey N\nidle\n"), "the first arena");

  // Nobody steers: both cycles meet and the crash sequence runs; its
  // picture (the message on row 25, the rings gone) stays up through the
  // pause after the rings.
  const prompt = await canvasChecksum(page, kRow25);
  await page.keyboard.press("Enter");
  await waitForRow25(page, (row) => row.startsWith("lit") && row !== prompt);
  const crash = await pictureAndRecording(page);
  assertSamePicture(crash.picture, nativeShotOfRecording(crash.recording), "the first crash");
  // The crash's chirp went to Web Audio: 151 rising tones, 1800 to 1950 Hz
  // as the timer's divisors make them.
  const sound = await page.evaluate(() => Module.zepraPage.stats);
  assert.equal(sound.tones, 151);
  assert.ok(Math.abs(sound.lowestHz - 1193180 / Math.floor(1193180 / 1800)) < 1e-6, `lowest ${sound.lowestHz} Hz`);
  assert.ok(Math.abs(sound.highestHz - 1193180 / Math.floor(1193180 / 1950)) < 1e-6, `highest ${sound.highestHz} Hz`);

  // The next round, steered by both players until one crashes.
  await waitForRow25(page, (row) => row === prompt);
  await page.keyboard.press("Enter");
  for (const [key, delay] of [["Shift+W", 300], ["8", 200], ["Shift+D", 250], ["Shift+E", 150], ["Numpad4", 300], ["Shift+Z", 400], ["2", 300]]) {
    await page.waitForTimeout(delay);
    await page.keyboard.press(key);
  }
  await waitForRow25(page, (row) => row.startsWith("lit") && row !== prompt);
  const steered = await pictureAndRecording(page);
  assertSamePicture(steered.picture, nativeShotOfRecording(steered.recording), "the steered round's crash");
  assert.match(steered.recording, /^key W$/m, "the steering keys are in the recording");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the lock-key note follows CapsLock and NumLock as the key events tell them", async () => {
  const { page } = await h.openPage(browser, server);
  const note = () => page.evaluate(() => {
    const element = document.getElementById("note");
    return element.hidden ? "" : element.dataset.text;
  });
  // Before any key event tells the locks, no word of them: the strip says
  // only how to open the menu.
  assert.equal(await note(), "ESC: MENU", "no lock note before any key event tells the locks");
  const press = (caps, num) => page.evaluate(([capsLock, numLock]) => {
    window.dispatchEvent(new KeyboardEvent("keydown", {
      key: "x", code: "KeyX", modifierCapsLock: capsLock, modifierNumLock: numLock,
    }));
  }, [caps, num]);
  for (const [caps, num, expected] of [
    [false, false, "TURN CAPSLOCK AND NUMLOCK ON TO PLAY"],
    [false, true, "NEED CAPSLOCK: STEERING, R, B, LAST Y/N"],
    [true, false, "NUMLOCK OFF: THE KEYPAD CANNOT STEER"],
    [true, true, ""],
  ]) {
    await press(caps, num);
    await page.waitForFunction((text) => {
      const element = document.getElementById("note");
      return (element.hidden ? "" : element.dataset.text) === text;
    }, expected, { timeout: 5000 });
    assert.equal(await note(), expected);
  }
  // The note is drawn in the game's font, in bright yellow below the picture.
  await press(false, true);
  await page.waitForFunction(() => !document.getElementById("note").hidden);
  const yellow = await page.evaluate(() => {
    const canvas = document.getElementById("note");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let at = 0; at < data.length; at += 4) {
      if (data[at] === 0xff && data[at + 1] === 0xff && data[at + 2] === 0x55) count += 1;
    }
    return { count, width: canvas.width, height: canvas.height };
  });
  assert.equal(yellow.width, 8 * "NEED CAPSLOCK: STEERING, R, B, LAST Y/N".length);
  assert.equal(yellow.height, 8);
  assert.ok(yellow.count > 100, `only ${yellow.count} yellow pixels`);
  await page.close();
});

test("a match saved from the page replays natively with the page's own trace", async () => {
  const { page, problems } = await h.openPage(browser, server, "?trace&pace=400");
  await page.keyboard.press("Shift+N");
  await waitForStillPicture(page, 200);
  await page.keyboard.press("Enter");
  for (const [key, delay] of [["Shift+W", 100], ["6", 80], ["Shift+D", 60], ["Shift+Q", 90], ["9", 70], ["Shift+R", 150], ["Enter", 300], ["Shift+A", 100], ["Shift+B", 200]]) {
    await page.waitForTimeout(delay);
    await page.keyboard.press(key);
  }
  await page.waitForSelector("#over:not([hidden])", { timeout: 20000 });
  const saved = await saveRecording(page);
  assert.match(saved.name, /^zepra-match-\d{8}-\d{6}\.txt$/);
  assert.match(saved.text, /^# zepra \S+ recording, .*\n# replay it: zepra --replay /);
  const pageTrace = await page.evaluate(() => Module.zepraPage.trace);
  assert.match(pageTrace, /"op":"end_program"/);

  const run = h.runNative(saved.text, ["--trace", "trace.json"]);
  assert.equal(run.status, 0, run.stderr);
  const nativeTrace = fs.readFileSync(path.join(run.folder, "trace.json"), "utf8");
  assert.equal(nativeTrace, pageTrace, "the native replay's trace is the page's");
  assert.deepEqual(problems, []);
  await page.close();
});

test("?demo and ?computer=2&level=hard bring the computer into the page, whose match replays natively", async () => {
  for (const [query, title] of [
    ["?demo&pace=400", "computer vs computer (normal)"],
    ["?computer=2&level=hard&pace=400", "you vs computer (hard)"],
  ]) {
    const { page, problems } = await h.openPage(browser, server, query);
    await page.waitForFunction((t) => document.getElementById("status").textContent.includes(t),
                               title, { timeout: 10000 });
    if (query.includes("computer=2")) {
      await page.keyboard.press("Shift+N");
      await page.waitForTimeout(300);
      await page.keyboard.press("Enter");
    }
    // A few rounds' worth of play at four times the pace.
    await page.waitForTimeout(4000);
    const saved = await saveRecording(page);
    assert.match(saved.text, /\nkey [8246]\n/, `${query}: the computer steered cycle 2`);
    const run = h.runNative(saved.text, []);
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test("a native recording chosen in the page replays there with the native trace", async () => {
  const script = "idle\nkey N\nidle\nkey Enter\nwait 6\nkey W\nwait 9\nkey 4\nwait 12\nkey D\nwait 30\nkey B\n";
  const native = h.runNative(script, ["--trace", "trace.json"]);
  assert.equal(native.status, 0, native.stderr);
  const nativeTrace = fs.readFileSync(path.join(native.folder, "trace.json"), "utf8");

  const { page, problems } = await h.openPage(browser, server, "?trace&pace=1000");
  await page.evaluate(() => { Module.zepraPage.trace = ""; });
  await page.setInputFiles("#file", { name: "native.txt", mimeType: "text/plain", buffer: Buffer.from(script) });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("replay of native.txt"));
  await page.waitForSelector("#over:not([hidden])", { timeout: 30000 });
  // The live run that the file cut short left its trace first.
  const traces = await page.evaluate(() => Module.zepraPage.trace);
  assert.ok(traces.endsWith(nativeTrace), "the page's replay made the native trace");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a recording of megabytes replays in the page as it does natively", async () => {
  // A few megabytes of commands, where the page's memory once ran out at one.
  const script = "idle\nkey N\nidle\nkey Enter\n" + "wait 0\n".repeat(450000) + "wait 6\nkey W\nwait 9\nkey 4\nwait 30\nkey B\n";
  assert.ok(script.length > 3 * 1024 * 1024);
  const native = h.runNative(script, ["--trace", "trace.json"]);
  assert.equal(native.status, 0, native.stderr);
  const nativeTrace = fs.readFileSync(path.join(native.folder, "trace.json"), "utf8");

  const { page, problems } = await h.openPage(browser, server, "?trace&pace=1000");
  await page.evaluate(() => { Module.zepraPage.trace = ""; });
  await page.setInputFiles("#file", { name: "long.txt", mimeType: "text/plain", buffer: Buffer.from(script) });
  await page.waitForSelector("#over:not([hidden])", { timeout: 60000 });
  assert.ok((await page.evaluate(() => Module.zepraPage.trace)).endsWith(nativeTrace), "the page's replay made the native trace");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a file with a NUL or over 64 MiB is refused on the page, which plays on and saves its match", async () => {
  const { page, problems } = await h.openPage(browser, server, "?pace=400");
  await page.keyboard.press("Shift+N");
  await waitForStillPicture(page, 200);
  // A NUL is a bad line, as the program says of the same file.
  const withNul = "idle\nkey N\nidle\u0000\nkey B\n";
  const native = h.runNative(withNul);
  assert.equal(native.status, 2);
  assert.match(native.stderr, /script\.txt:3: unknown command 'idle\\x00'/);
  await page.setInputFiles("#file", { name: "nul.txt", mimeType: "text/plain", buffer: Buffer.from(withNul) });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("zepra: cannot replay"));
  assert.match(await page.textContent("#status"), /^zepra: cannot replay nul\.txt:3: unknown command 'idle\\x00'/);
  // One byte over the program's limit: refused before it is read.
  const folder = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "zepra-large-"));
  const large = path.join(folder, "large.txt");
  fs.writeFileSync(large, Buffer.alloc(64 * 1024 * 1024 + 1, "#"));
  await page.setInputFiles("#file", large);
  await page.waitForSelector("#notice:not([hidden])", { timeout: 10000 });
  assert.match(await page.textContent("#notice"), /large\.txt is larger than 64 MiB/);
  fs.rmSync(folder, { recursive: true, force: true });
  // The live match goes on, and saves as ever.
  await page.keyboard.press("Enter");
  await waitForStillPicture(page, 200);
  const saved = await saveRecording(page);
  assert.match(saved.text, /^# zepra \S+ recording, .*\n/);
  assert.match(saved.text, /\nkey N\n/);
  assert.deepEqual(problems, []);
  await page.close();
});

// The page's link to the match: its fragment, from the server's address on.
async function sharedLink(page) {
  await page.click("#share");
  await page.waitForFunction(() => Module.zepraPage.shared.length > 0);
  return page.evaluate(() => Module.zepraPage.shared[Module.zepraPage.shared.length - 1]);
}

test("the share button's link replays the match in a page of its own, with the native trace", async () => {
  const script = "idle\nkey N\nidle\nkey Enter\nwait 6\nkey W\nwait 9\nkey 4\nwait 12\nkey D\nwait 30\nkey B\n";
  const native = h.runNative(script, ["--trace", "trace.json"]);
  assert.equal(native.status, 0, native.stderr);
  const nativeTrace = fs.readFileSync(path.join(native.folder, "trace.json"), "utf8");

  const { page, problems } = await h.openPage(browser, server, "?trace&pace=1000");
  await page.setInputFiles("#file", { name: "shared.txt", mimeType: "text/plain", buffer: Buffer.from(script) });
  await page.waitForSelector("#over:not([hidden])", { timeout: 30000 });
  const link = await sharedLink(page);
  assert.ok(link.startsWith(server.url), link);
  assert.match(link, /#name=shared\.txt&recording=[A-Za-z0-9_-]+$/);
  assert.equal(await page.inputValue("#link"), link, "the link is shown to copy");
  await page.close();

  // Opened afresh, the link plays the recording it carries.
  const opened = await h.openPage(browser, server, link.slice(server.url.length));
  await opened.page.waitForFunction(() => document.getElementById("status").textContent.startsWith("replay of shared.txt"));
  await opened.page.waitForSelector("#over:not([hidden])", { timeout: 30000 });
  const traces = await opened.page.evaluate(() => Module.zepraPage.trace);
  assert.ok(traces.endsWith(nativeTrace), "the linked replay made the native trace");
  assert.equal(await opened.page.isHidden("#notice"), true);
  assert.deepEqual([...problems, ...opened.problems], []);
  await opened.page.close();
});

test("a damaged link or an address that cannot be fetched is said, and the page plays on", async () => {
  const { page } = await h.openPage(browser, server, "?pace=1000");
  await page.keyboard.press("Shift+N");
  await waitForStillPicture(page, 200);
  const link = await sharedLink(page);
  const data = new URL(link).hash.match(/recording=([A-Za-z0-9_-]+)/)[1];
  await page.close();

  for (const [query, said] of [
    ["#name=cut.txt&recording=" + data.slice(0, Math.floor(data.length / 2)), /recording is damaged/],
    ["#name=odd.txt&recording=" + data.slice(0, 8) + "%21%21" + data.slice(8), /recording is damaged/],
    ["#recording=", /recording is damaged/],
    ["?replay=no-such-recording.txt", /cannot be fetched \(the server answered 404\)/],
  ]) {
    const opened = await h.openPage(browser, server, query);
    await opened.page.waitForSelector("#notice:not([hidden])", { timeout: 10000 });
    assert.match(await opened.page.textContent("#notice"), said, query);
    // The game runs as ever: the title asks its question and N answers it.
    await waitForStillPicture(opened.page);
    assertSamePicture(await h.canvasPixels(opened.page), nativeShot("idle\n"), `the title after ${query}`);
    await opened.page.close();
  }
});

test("?replay=URL plays the recording the page fetches", async () => {
  const script = "idle\nkey N\nidle\nkey Enter\nwait 8\nkey Z\nwait 40\nkey B\n";
  const native = h.runNative(script, ["--trace", "trace.json"]);
  assert.equal(native.status, 0, native.stderr);
  const nativeTrace = fs.readFileSync(path.join(native.folder, "trace.json"), "utf8");
  const url = "data:text/plain;base64," + Buffer.from(script).toString("base64");
  const { page, problems } = await h.openPage(browser, server, "?trace&pace=1000&replay=" + encodeURIComponent(url));
  await page.waitForSelector("#over:not([hidden])", { timeout: 30000 });
  assert.ok((await page.evaluate(() => Module.zepraPage.trace)).endsWith(nativeTrace));
  assert.deepEqual(problems, []);
  await page.close();
});

// Two matches nobody steers, the last left with N; cut at round
// `untilRound`'s prompt when given.
function twoMatches(untilRound = 0) {
  let text = "idle\nkey N\n";
  for (let round = 1; round <= 20; round += 1) {
    text += "idle\n";
    if (round === untilRound) return text;
    text += "key Enter\n";
    if (round === 10) text += "idle\nkey Y\n";
  }
  return text + "idle\nkey N\n";
}

test("a replay in the page seeks by its keys and its timeline, landing on the native picture", async () => {
  const { page, problems } = await h.openPage(browser, server);
  await page.setInputFiles("#file", { name: "two.txt", mimeType: "text/plain", buffer: Buffer.from(twoMatches()) });
  const status = () => page.textContent("#status");
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("replay of two.txt: "));
  await page.waitForSelector("#timeline:not([hidden])");

  // Three rounds on, held there by Space: round 3's prompt, as native.
  const reaches = (place) => page.waitForFunction(
    (text) => document.getElementById("status").textContent.startsWith("replay of two.txt: " + text), place);
  for (const [round, score] of [[1, "0 : 0"], [2, "0 : 1"], [3, "0 : 2"]]) {
    await page.keyboard.press("PageDown");
    await reaches(`round ${round} of 20, ${score}`);
  }
  await page.keyboard.press("Space");
  await reaches("round 3 of 20, 0 : 2");
  await waitForStillPicture(page, 300);
  assertSamePicture(await h.canvasPixels(page), nativeShot(twoMatches(3)), "round 3's prompt after PageDown");

  // Back a round (Space goes on first, then PageUp seeks; Space holds again).
  await page.keyboard.press("Space");
  await page.keyboard.press("PageUp");
  await reaches("round 2 of 20, 0 : 1");
  await page.keyboard.press("Space");
  await waitForStillPicture(page, 300);
  assertSamePicture(await h.canvasPixels(page), nativeShot(twoMatches(2)), "round 2's prompt after PageUp");

  // A press three quarters along the timeline goes there.
  const box = await page.locator("#timeline").boundingBox();
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
  await page.waitForFunction(() => Module.zepraPage.timeline && Module.zepraPage.timeline.place > 0.7);
  const place = await page.evaluate(() => Module.zepraPage.timeline);
  assert.equal(place.rounds.length, 20);
  assert.match(await status(), /^replay of two\.txt: round 1[4-7] of 20, 0 : \d/);

  // End: the final score.
  await page.keyboard.press("End");
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("replay of two.txt: round 20 of 20, 0 : 10"));
  assert.deepEqual(problems, []);
  await page.close();
});

test("T takes a replay over in the page, and its recording replays natively with the page's trace", async () => {
  const { page, problems } = await h.openPage(browser, server, "?trace");
  await page.setInputFiles("#file", { name: "two.txt", mimeType: "text/plain", buffer: Buffer.from(twoMatches()) });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("replay of two.txt: "));
  for (const key of ["PageDown", "PageDown", "Shift+T"]) await page.keyboard.press(key);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("taken over from two.txt"));
  await page.evaluate(() => { Module.zepraPage.trace = ""; });
  await page.keyboard.press("Enter");
  await page.waitForTimeout(300);
  await page.keyboard.press("Shift+B");
  await page.waitForSelector("#over:not([hidden])", { timeout: 20000 });
  const saved = await saveRecording(page);
  assert.equal(saved.text.split("\nkey N\n").length, 2, "the replayed part is in the recording once");
  const pageTrace = await page.evaluate(() => Module.zepraPage.trace);
  const run = h.runNative(saved.text, ["--trace", "trace.json"]);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(fs.readFileSync(path.join(run.folder, "trace.json"), "utf8"), pageTrace);
  assert.deepEqual(problems, []);
  await page.close();
});
