// bench/web-online-figures: the page's figures in an online match, in
// chromium (see bench/web-online-figures).
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawn } = require("node:child_process");
const h = require("../tests/browser/harness.js");

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
}
const seconds = option("--seconds", 10);
const presses = option("--presses", 5);
const relayBinary = process.env.ZEPRA_RELAY_BINARY || path.join(h.root, "build", "zepra-relay");
const kTicks = 100; // USER_HZ

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}
function spread(values) {
  return `median ${median(values).toFixed(0)} ms, max ${Math.max(...values).toFixed(0)} (${values.map((v) => v.toFixed(0)).join(", ")})`;
}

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

// The renderer processes of the browser with profile `profile`, and their
// CPU ticks (from /proc/PID/stat, as bench/web_figures.js counts them).
function renderers(profile) {
  const parents = new Map();
  const lines = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      lines.set(Number(entry), fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").split(/[\0 ]/));
    } catch {
      // gone meanwhile
    }
  }
  const browsers = [...lines].filter(([, line]) =>
    line.some((part) => part === `--user-data-dir=${profile}`) && !line.some((part) => part.startsWith("--type="))).map(([pid]) => pid);
  const ours = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at)) if (browsers.includes(at)) return true;
    return false;
  };
  return [...lines].filter(([pid, line]) => ours(pid) && line.includes("--type=renderer")).map(([pid]) => pid);
}
function ticks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// As bench/web_figures.js: from the key event to the first display frame
// whose canvas passes `changed`.
async function keyToPicture(page, key, changed) {
  await page.evaluate((test) => {
    const check = new Function("canvas", `return (${test})(canvas);`);
    window.keyPicture = new Promise((resolve) => {
      let keyAt = null;
      window.addEventListener("keydown", () => { keyAt = performance.now(); }, { capture: true, once: true });
      const look = () => {
        if (keyAt !== null && check(document.getElementById("screen"))) resolve(performance.now() - keyAt);
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
  }, changed.toString());
  await page.keyboard.press(key);
  return page.evaluate(() => window.keyPicture);
}

const promptShown = (canvas) => canvas.getContext("2d").getImageData(0, 192, 320, 8).data
  .some((value, at) => at % 4 !== 3 && value !== 0);
const promptGone = (canvas) => !canvas.getContext("2d").getImageData(0, 192, 320, 8).data
  .some((value, at) => at % 4 !== 3 && value !== 0);
const pictureSum = (canvas) => {
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  let sum = canvas.width;
  for (let at = 0; at < data.length; at += 4) sum = (Math.imul(sum, 31) + data[at] * 65536 + data[at + 1] * 256 + data[at + 2]) | 0;
  return sum;
};
const pictureChanged = new Function("canvas", `return (${pictureSum})(canvas) !== window.pictureBefore;`);

(async () => {
  const server = await h.serve();
  const relay = spawn(relayBinary, ["--listen", "127.0.0.1:0"], { stdio: ["ignore", "ignore", "pipe"] });
  relay.stderr.setEncoding("utf8");
  const relayUrl = "ws://127.0.0.1:" + (await said(relay.stderr, /listening on 127\.0\.0\.1:([0-9]+)\n/, "zepra-relay"));
  // Each page in a browser of its own, as two players have them.
  const hostBrowser = await h.launch();
  const joinBrowser = await h.launch();
  try {
    console.log(`web online figures, ${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC, load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`);
    console.log(`${os.cpus()[0].model}, ${os.cpus().length} cores; ${h.chromiumVersion()}; site ${h.site}`);
    const host = await hostBrowser.context.newPage();
    await host.goto(server.url + `?host&relay=${encodeURIComponent(relayUrl)}`);
    await host.waitForFunction(() => /match code [A-Z0-9]{4}-[A-Z0-9]{4}/.test(document.getElementById("status").textContent),
      null, { timeout: 20000 });
    const code = /match code ([A-Z0-9]{4}-[A-Z0-9]{4})/.exec(await host.evaluate(() => document.getElementById("status").textContent))[1];
    const joiner = await joinBrowser.context.newPage();
    await joiner.goto(server.url + `?relay=${encodeURIComponent(relayUrl)}&join=${code}`);
    await host.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null, null, { timeout: 20000 });
    await host.waitForTimeout(2000);

    // CPU of the host's page at the title question, nobody typing.
    const pids = renderers(h.profileOf(hostBrowser));
    const before = pids.map(ticks);
    const started = process.hrtime.bigint();
    await host.waitForTimeout(seconds * 1000);
    const elapsedS = Number(process.hrtime.bigint() - started) / 1e9;
    const cpu = pids.reduce((sum, pid, i) => sum + (ticks(pid) - before[i]), 0) / kTicks / elapsedS * 100;
    console.log(`CPU of the host's page at the title question over ${seconds} s: ${cpu.toFixed(1)}%`);

    await host.keyboard.press("Shift+N");
    // At a start prompt at rest (the picture still for 2.2 s).
    const atPrompt = async () => {
      await host.waitForFunction(`(${promptShown})(document.getElementById("screen"))`, null, { timeout: 30000 });
      await host.waitForFunction(() => {
        const zepra = Module.zepraPage;
        if (zepra.stats.pictures !== window.lastPictures) {
          window.lastPictures = zepra.stats.pictures;
          window.stillSince = performance.now();
        }
        return performance.now() - window.stillSince > 2200;
      }, null, { timeout: 30000, polling: 50 });
    };
    const menu = { open: [], close: [] };
    const start = [];
    for (let i = 0; i < presses; i += 1) {
      await atPrompt();
      // Esc to the menu over the held match, and Esc back; each after a
      // while at rest, so that it lands anywhere in the session's rest.
      for (const way of ["open", "close"]) {
        await host.waitForTimeout(300 + 41 * i);
        await host.evaluate((test) => { window.pictureBefore = new Function(`return (${test})`)()(document.getElementById("screen")); },
          pictureSum.toString());
        menu[way].push(await keyToPicture(host, "Escape", pictureChanged));
      }
      await host.waitForTimeout(700 + 37 * i);
      // The round starts once both sides agree: a round trip to the joiner.
      start.push(await keyToPicture(host, "Space", promptGone));
    }
    console.log(`Esc to the menu shown at an online start prompt: ${spread(menu.open)}`);
    console.log(`Esc to the menu gone: ${spread(menu.close)}`);
    console.log(`Space at an online start prompt to the round's picture: ${spread(start)}`);
  } finally {
    await hostBrowser.close();
    await joinBrowser.close();
    relay.kill("SIGKILL");
    await server.close();
  }
})().catch((error) => {
  console.error("zepra:", error.message);
  process.exit(1);
});
