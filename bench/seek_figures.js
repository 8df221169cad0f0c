// bench/seek-figures: seeking and shared links in the page (see bench/seek-figures).
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const h = require("../tests/browser/harness.js");

// Matches of ten rounds nobody steers, `rounds` rounds in all.
function unsteeredRounds(rounds) {
  let text = "idle\nkey N\n";
  for (let round = 1; round <= rounds; round += 1) {
    text += "idle\nkey Enter\n";
    if (round % 10 === 0) text += round < rounds ? "idle\nkey Y\n" : "idle\nkey N\n";
  }
  return text;
}

// A match as people play one: 14 rounds, a dozen turns in each, a few
// steps apart (a fixed sequence, so the figure is the same every time).
function ordinaryMatch() {
  let seed = 7;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  let text = "idle\nkey N\n";
  for (let round = 0; round < 14; round += 1) {
    text += "idle\nkey Enter\n";
    for (let turn = 0; turn < 12; turn += 1) text += `wait ${3 + next(13)}\nkey ${"WAZD8426"[next(8)]}\n`;
  }
  return text + "idle\nkey N\n";
}

async function seekFigures(context, server, rounds) {
  const { page } = await h.openPage(context, server);
  const name = `rounds-${rounds}.txt`;
  const opened = Date.now();
  await page.setInputFiles("#file", { name, mimeType: "text/plain", buffer: Buffer.from(unsteeredRounds(rounds)) });
  await page.waitForSelector("#timeline:not([hidden])", { timeout: 600000 });
  const openMs = Date.now() - opened;
  // The replay under way before the key, as a viewer would press it.
  await page.waitForTimeout(1000);
  const started = await page.evaluate(() => performance.now());
  await page.keyboard.press("End");
  const landedAt = await page.waitForFunction((wanted) => {
    const text = document.getElementById("status").textContent;
    return text.includes(wanted) ? performance.now() : false;
  }, `round ${rounds} of ${rounds}, 0 : 10`, { timeout: 600000, polling: "raf" });
  const endMs = (await landedAt.jsonValue()) - started;
  // From the end, a press on the timeline at round 9,700's place: a seek
  // back from the checkpoint at round 9,217, nearly the longest way from one.
  let farMs = null;
  if (rounds === 10000) {
    const timeline = await page.evaluate(() => Module.zepraPage.timeline);
    const box = await page.locator("#timeline").boundingBox();
    const x = box.x + box.width * timeline.rounds[9699];
    const pressed = await page.evaluate(() => performance.now());
    await page.mouse.click(x, box.y + box.height / 2);
    const farAt = await page.waitForFunction(() => {
      const text = document.getElementById("status").textContent;
      const round = /round (\d+) of/.exec(text);
      return round && Number(round[1]) >= 9217 && Number(round[1]) < 10000 ? performance.now() : false;
    }, null, { timeout: 600000, polling: "raf" });
    farMs = (await farAt.jsonValue()) - pressed;
    farMs = `${farMs.toFixed(0)} ms (${await page.evaluate(() => document.getElementById("status").textContent)})`;
  }
  await page.close();
  return { openMs, endMs, farMs };
}

(async () => {
  const server = await h.serve();
  const launched = await h.launch();
  try {
    console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores; ${h.chromiumVersion()}`);
    for (const rounds of [20, 10000]) {
      const { openMs, endMs, farMs } = await seekFigures(launched.context, server, rounds);
      console.log(`${rounds} rounds: replay opened (its rounds mapped) in ${openMs} ms; End from the start in ${endMs.toFixed(0)} ms`);
      if (farMs) console.log(`${rounds} rounds: from the end back to round 9,700 by the timeline in ${farMs}`);
    }
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zepra-link-"));
    fs.writeFileSync(path.join(folder, "play.txt"), ordinaryMatch());
    const made = spawnSync(process.env.ZEPRA_BINARY, ["--headless", "play.txt", "--record", "match.txt"], { cwd: folder });
    if (made.status !== 0) throw new Error("zepra could not record the match: " + made.stderr);
    const recording = fs.readFileSync(path.join(folder, "match.txt"));
    fs.rmSync(folder, { recursive: true });
    const { page } = await h.openPage(launched.context, server);
    await page.setInputFiles("#file", { name: "match.txt", mimeType: "text/plain", buffer: recording });
    await page.waitForSelector("#timeline:not([hidden])");
    await page.click("#share");
    await page.waitForFunction(() => Module.zepraPage.shared.length > 0);
    const link = await page.evaluate(() => Module.zepraPage.shared[0]);
    const keys = recording.toString().split("\n").filter((line) => line.startsWith("key ")).length;
    console.log(`a link for an ordinary match (${keys} keys, a ${recording.length}-byte recording): ${link.length} characters, ${link.length - server.url.length} of them after the server's address`);
    await page.close();
  } finally {
    await launched.close();
    await server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
