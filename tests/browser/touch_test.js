// The page on a phone: chromium with a 390x844 touch screen, upright and on
// its side. A tap on the picture answers the game's prompts, the buttons and
// swipes steer the player's cycle (the match's recording says which keys the
// game was typed),
// the page never speaks of the keyboard's locks, and the picture is as large
// as the screen leaves it.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness.js");

let server;
let launched;

test.before(async () => {
  server = await h.serve();
  launched = await h.launch();
});
test.after(async () => {
  if (launched) await launched.close();
  if (server) await server.close();
});

const kPhones = [
  { name: "upright", viewport: { width: 390, height: 844 } },
  { name: "on its side", viewport: { width: 844, height: 390 } },
];

// A page of its own on a phone: a touch screen at the phone's size.
async function openOnPhone(phone, query) {
  const phoneBrowser = await h.launchPhone(phone.viewport);
  const { page, problems } = await h.openPage(phoneBrowser.context, server, query);
  await page.waitForSelector("#touch");
  return { context: phoneBrowser, page, problems };
}

// The keys typed into the game, in order, as the match's recording (saved
// from the page now) tells them.
async function keysTyped(page) {
  const [download] = await Promise.all([page.waitForEvent("download"),
                                        page.evaluate(() => document.getElementById("save").click())]);
  const text = fs.readFileSync(await download.path(), "utf8");
  return [...text.matchAll(/^key (\S+)$/gm)].map((match) => match[1]);
}

// Waits until the game has taken every key the page holds for it.
async function waitForKeysHandedOver(page) {
  await page.waitForFunction(() => Module.zepraPage.keys.length === 0);
  await page.waitForTimeout(150);
}

// A tap at the middle of an element (a touch, not a mouse click).
async function tap(page, selector) {
  const box = await page.locator(selector).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

// A finger drawn across the picture from its middle by dx, dy.
async function swipe(page, dx, dy) {
  const box = await page.locator("#screen").boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const session = await page.context().newCDPSession(page);
  const point = (at) => [{ x: x + dx * at, y: y + dy * at, id: 1 }];
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(0) });
  for (const at of [0.25, 0.5, 0.75, 1]) {
    await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(at) });
  }
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await session.detach();
}

// Nothing on the page speaks of a lock: not the hint, not the note.
async function mentionedLocks(page) {
  return page.evaluate(() => {
    const note = document.getElementById("note");
    const seen = document.body.innerText + (note.hidden ? "" : " " + note.dataset.text);
    return /lock/i.test(seen) ? seen : "";
  });
}

for (const phone of kPhones) {
  test(`on a phone ${phone.name}, taps answer the prompts and the buttons and swipes steer the left cycle`, async () => {
    const { context, page, problems } = await openOnPhone(phone, "?pace=50");
    assert.equal(await mentionedLocks(page), "", "the page speaks of a lock before the first tap");

    // The picture as large as the screen leaves it, at 4:3, and every
    // control on the screen beside or below it, never over it.
    const picture = await page.locator("#screen").boundingBox();
    assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.02, `picture ${picture.width}x${picture.height}`);
    if (phone.viewport.width < phone.viewport.height) {
      assert.ok(picture.width >= phone.viewport.width - 1, `upright, the picture is ${picture.width} wide`);
    } else {
      assert.ok(picture.height >= phone.viewport.height * 0.8, `on its side, the picture is ${picture.height} high`);
    }
    for (const selector of ["#touch .touch-up", "#touch .touch-left", "#touch .touch-down", "#touch .touch-right",
                            "#touch .touch-slower", "#touch .touch-faster"]) {
      const box = await page.locator(selector).boundingBox();
      assert.ok(box.width >= 48 && box.height >= 48, `${selector} is ${box.width}x${box.height}, too small for a finger`);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= phone.viewport.width &&
                box.y + box.height <= phone.viewport.height, `${selector} is off the screen`);
      const overlaps = box.x < picture.x + picture.width && picture.x < box.x + box.width &&
                       box.y < picture.y + picture.height && picture.y < box.y + box.height;
      assert.ok(!overlaps, `${selector} covers the picture`);
    }

    // A tap at the title question starts the match; a tap at the start
    // prompt starts the round (the pace is slowed, so the cycles wait).
    await tap(page, "#screen");
    await waitForKeysHandedOver(page);
    await tap(page, "#screen");
    await waitForKeysHandedOver(page);
    // Each button and each swipe.
    const steering = [
      [() => tap(page, "#touch .touch-up"), "W"],
      [() => tap(page, "#touch .touch-faster"), "E"],
      [() => tap(page, "#touch .touch-left"), "A"],
      [() => tap(page, "#touch .touch-slower"), "Q"],
      [() => tap(page, "#touch .touch-down"), "Z"],
      [() => tap(page, "#touch .touch-right"), "D"],
      [() => swipe(page, 0, -60), "W"],
      [() => swipe(page, -60, 8), "A"],
      [() => swipe(page, 5, 60), "Z"],
      [() => swipe(page, 60, 0), "D"],
    ];
    for (const [act] of steering) {
      await act();
      await waitForKeysHandedOver(page);
    }
    assert.deepEqual(await keysTyped(page), ["N", "N", ...steering.map(([, key]) => key)]);
    assert.equal(await mentionedLocks(page), "", "the page speaks of a lock in play");
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test("on a phone against the computer, the buttons steer the cycle the computer leaves to you", async () => {
  for (const [query, yours, theirs] of [["?computer=1", ["8", "4"], /^[WAZDQE]$/], ["?computer=2", ["W", "A"], /^[842679]$/]]) {
    const { context, page, problems } = await openOnPhone(kPhones[0], query + "&pace=50");
    await tap(page, "#screen");
    await waitForKeysHandedOver(page);
    await tap(page, "#screen");
    await waitForKeysHandedOver(page);
    await tap(page, "#touch .touch-up");
    await waitForKeysHandedOver(page);
    await tap(page, "#touch .touch-left");
    await waitForKeysHandedOver(page);
    const mine = (await keysTyped(page)).filter((key) => !theirs.test(key));
    assert.deepEqual(mine, ["N", "N", ...yours], query);
    assert.match(await page.textContent("#touch .touch-help"), query === "?computer=1" ? /right cycle/ : /left cycle/);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

// A touch player has no Esc and no keys to steer with: the note names the
// menu button, then only the side the buttons steer; and the status line,
// however long, stays whole on its bar without taking from the picture.
for (const phone of kPhones) {
  test(`on a phone ${phone.name}, the note speaks of no key and the status fits its bar`, async () => {
    const { context, page, problems } = await openOnPhone(phone, "?computer=2&pace=50");
    const note = () => page.evaluate(() => document.getElementById("note").dataset.text);
    assert.equal(await note(), "MENU: BUTTON ABOVE");
    await tap(page, "#screen");
    await waitForKeysHandedOver(page);
    assert.equal(await note(), "YOU: LEFT");

    const status = await page.evaluate(() => {
      const element = document.getElementById("status");
      const box = element.getBoundingClientRect();
      const bar = document.getElementById("bar").getBoundingClientRect();
      return { text: element.textContent, left: box.left, right: box.right, top: box.top, bottom: box.bottom,
               barBottom: bar.bottom, cut: element.scrollWidth > element.clientWidth + 1 ||
                                          element.scrollHeight > element.clientHeight + 1 };
    });
    assert.match(status.text, /recording this match: Save recording keeps it/);
    assert.ok(status.left >= 0 && status.right <= phone.viewport.width, `the status runs off: ${JSON.stringify(status)}`);
    assert.ok(status.bottom <= status.barBottom + 0.5 && !status.cut, `the status is cut: ${JSON.stringify(status)}`);
    const picture = await page.locator("#screen").boundingBox();
    if (phone.viewport.width < phone.viewport.height) {
      assert.ok(picture.width >= phone.viewport.width - 1, `upright, the picture is ${picture.width} wide`);
    } else {
      assert.ok(picture.height >= phone.viewport.height * 0.8, `on its side, the picture is ${picture.height} high`);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test("a desktop visit never fetches the touch controls", async () => {
  server.sent.length = 0;
  const { page } = await h.openPage(launched.context, server);
  await page.waitForTimeout(300);
  assert.ok(server.sent.some(({ name }) => name === "/page.js"));
  assert.ok(!server.sent.some(({ name }) => name === "/touch.js"), JSON.stringify(server.sent));
  assert.equal(await page.locator("#touch").count(), 0);
  assert.match(await page.textContent("#start"), /CapsLock/);
  await page.close();
});
