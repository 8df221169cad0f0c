// The page's menu in Debian's chromium: Esc opens it over the held game and
// goes back, its ways to play start new runs (by keys, by a click and by
// the menu button), the way chosen and the settings stay in the browser's
// storage for the next visit, the key maps steer, and the matches played are
// kept there, listed and replayed, replaying natively as well.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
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

// Each test starts with nothing stored.
async function freshPage(query = "") {
  const opened = await h.openPage(browser, server, query);
  await opened.page.evaluate(() => localStorage.clear());
  await opened.page.reload();
  await opened.page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
  return opened;
}

function statusHas(page, text) {
  return page.waitForFunction((t) => document.getElementById("status").textContent.includes(t), text,
                              { timeout: 10000 });
}

function menuIs(page, open) {
  return page.waitForFunction((o) => Module.zepraPage.menuIsOpen === o, open, { timeout: 5000 });
}

// Whether the canvas shows the menu's box: its border and selected line in
// the game's light cyan, which the title question has none of.
function menuBorderShows(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let cyan = 0;
    for (let at = 0; at < data.length; at += 4) {
      if (data[at] === 0x55 && data[at + 1] === 0xff && data[at + 2] === 0xff) cyan += 1;
    }
    return cyan > 500;
  });
}

test("Esc opens the menu over the held game and goes back; the strip says Esc: menu until the first key", async () => {
  const { page, problems } = await freshPage();
  assert.equal(await page.evaluate(() => document.getElementById("note").dataset.text), "ESC: MENU");
  assert.equal(await menuBorderShows(page), false);
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  await page.waitForTimeout(200);
  assert.equal(await menuBorderShows(page), true, "the menu is drawn over the picture");
  assert.notEqual(await page.evaluate(() => document.getElementById("note").dataset.text), "ESC: MENU");
  await page.keyboard.press("Escape");
  await menuIs(page, false);
  await page.waitForTimeout(200);
  assert.equal(await menuBorderShows(page), false, "the game's picture is back");
  // The menu button opens it too (a touch screen has no Esc).
  await page.click("#menu");
  await menuIs(page, true);
  await page.keyboard.press("Escape");
  await menuIs(page, false);
  // The recording holds no Esc: the game never saw one.
  await page.keyboard.press("Shift+N");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  const text = require("node:fs").readFileSync(await download.path(), "utf8");
  assert.doesNotMatch(text, /key Esc/);
  assert.match(text, /key N/);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a way chosen by digits starts a new run and the next visit's menu opens on it", async () => {
  const { page, problems } = await freshPage();
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  for (const key of ["2", "2", "3"]) await page.keyboard.press(key);
  await statusHas(page, "computer vs you (normal)");
  const stored = await page.evaluate(() => localStorage.getItem("zepra.settings"));
  assert.match(stored, /\[menu\]\nway = computer\nlevel = normal\nside = right\n/);
  // Another visit: Esc, then Enter twice (the way, then its PLAY line).
  await page.reload();
  await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  await page.keyboard.press("Enter");
  await page.keyboard.press("Enter");
  await statusHas(page, "computer vs you (normal)");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a click on a line of the menu chooses it", async () => {
  const { page, problems } = await freshPage();
  await page.click("#menu");
  await menuIs(page, true);
  // The page's main menu has seven lines (no Quit) from the screen's row 9
  // (of 25, from 0), so its fourth (3 WATCH THE COMPUTER PLAY) is row 12,
  // of 8 pixels each.
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  await page.mouse.click(box.x + (80 / 320) * box.width, box.y + ((12 * 8 + 4) / 200) * box.height);
  await statusHas(page, "computer vs computer (normal)");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the arrows key map steers cycle 2 with the arrow keys, and the settings stay for the next visit", async () => {
  const { page, problems } = await freshPage();
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  await page.keyboard.press("6");
  await page.keyboard.press("1");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await menuIs(page, false);
  const stored = await page.evaluate(() => localStorage.getItem("zepra.settings"));
  assert.match(stored, /\[keys\]\npreset = arrows\n/);
  await page.reload();
  await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
  await page.keyboard.press("Shift+N");
  await page.waitForTimeout(300);
  await page.keyboard.press("Enter");
  await page.waitForTimeout(1500);
  await page.keyboard.press("ArrowUp");
  await page.waitForTimeout(300);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  const text = require("node:fs").readFileSync(await download.path(), "utf8");
  assert.match(text, /\nkey 8\n/, "the up arrow typed cycle 2's up");
  const run = h.runNative(text, []);
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a match played is kept in the browser, listed by the menu and replayed, natively too", async () => {
  const { page, problems } = await freshPage("?pace=400");
  await page.keyboard.press("Shift+N");
  await page.waitForTimeout(300);
  await page.keyboard.press("Enter");
  // A round or two at four times the pace, then another way: the match so
  // far is kept.
  await page.waitForTimeout(3000);
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  await page.keyboard.press("1");
  await menuIs(page, false);
  const kept = await page.evaluate(() => {
    const list = localStorage.getItem("zepra.matches") || "";
    const [name, label] = list.split("\n")[0].split("\t");
    return { name, label, text: localStorage.getItem("zepra.match:" + name) };
  });
  assert.match(kept.name, /^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_two-players\.txt$/);
  assert.match(kept.label, /^\d\d-\d\d \d\d:\d\d two players \d+-\d+$/);
  assert.match(kept.text, /\n# final score \d+-\d+\n$/);
  const run = h.runNative(kept.text, []);
  assert.equal(run.status, 0, run.stderr);
  // 5 lists it; 1 replays it.
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  await page.keyboard.press("5");
  await page.keyboard.press("1");
  await statusHas(page, "replay of " + kept.name);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a gamepad steers its cycle through the Gamepad API and moves and chooses in the menu", async () => {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  // One pad in the standard layout, pressed and released by the test.
  await page.addInitScript(() => {
    const pad = { index: 0, connected: true, axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.testPad = pad;
    navigator.getGamepads = () => [pad];
  });
  await page.goto(server.url);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
  await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
  const tap = async (button) => {
    await page.evaluate((b) => { window.testPad.buttons[b].pressed = true; }, button);
    await page.waitForTimeout(120);
    await page.evaluate((b) => { window.testPad.buttons[b].pressed = false; }, button);
    await page.waitForTimeout(120);
  };
  await page.keyboard.press("Shift+N");
  await page.waitForTimeout(300);
  await tap(9);  // Start: Enter, the round starts
  await page.waitForTimeout(1200);
  await tap(12);  // the d-pad's up: the first pad steers cycle 1
  await page.evaluate(() => { window.testPad.axes[0] = -1; });  // the stick to the left
  await page.waitForTimeout(150);
  await page.evaluate(() => { window.testPad.axes[0] = 0; });
  await page.waitForTimeout(300);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  const text = require("node:fs").readFileSync(await download.path(), "utf8");
  assert.match(text, /\nkey Enter\n[^]*\nkey W\n[^]*\nkey A\n/);
  const run = h.runNative(text, []);
  assert.equal(run.status, 0, run.stderr);
  // In the menu: down to 2 AGAINST THE COMPUTER, south button, and again on PLAY.
  await page.keyboard.press("Escape");
  await menuIs(page, true);
  await tap(13);
  await tap(0);
  await tap(0);
  await statusHas(page, "you vs computer (normal)");
  assert.deepEqual(problems, []);
  await page.close();
});

test("on a phone's screen a tap on the menu button opens the menu and a tap on a line chooses it", async () => {
  const { page, problems } = await freshPage();
  await page.setViewportSize({ width: 390, height: 844 });
  // Touch as a phone gives it: taps, which the browser turns into pointer
  // presses (no mouse, no Esc).
  const touch = await page.context().newCDPSession(page);
  await touch.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
  const tap = async (x, y) => {
    await touch.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
  const centre = (selector) => page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
  const button = await centre("#menu");
  await tap(button.x, button.y);
  await menuIs(page, true);
  // The fourth line of the page's main menu (3 WATCH THE COMPUTER PLAY) on
  // the screen's row 12, as the click test finds it.
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  await tap(box.x + (80 / 320) * box.width, box.y + ((12 * 8 + 4) / 200) * box.height);
  await statusHas(page, "computer vs computer (normal)");
  assert.deepEqual(problems, []);
  await page.close();
});
