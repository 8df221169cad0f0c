// The page's side of the game: it keeps the key events and the buttons'
// requests until the game takes them, draws the pictures the game hands it,
// plays its tones through Web Audio and offers its recordings as downloads.
// The game itself (zepra.js, zepra.wasm) decides everything else; it reaches
// this file only through Module.zepraPage.
"use strict";

(function () {
  const screen = document.getElementById("screen");
  // The picture is opaque, and its changes go to the screen straight from
  // the canvas rather than through the page's compositing each frame: far
  // less work per picture for the browser.
  const screenContext = screen.getContext("2d", { alpha: false, desynchronized: true });
  const note = document.getElementById("note");
  const noteContext = note.getContext("2d");
  const stage = document.getElementById("stage");
  const status = document.getElementById("status");
  const over = document.getElementById("over");
  const overText = document.getElementById("over-text");
  const muteButton = document.getElementById("mute");
  const fileInput = document.getElementById("file");
  const linkBox = document.getElementById("link");
  const notice = document.getElementById("notice");
  const timeline = document.getElementById("timeline");
  const timelineContext = timeline.getContext("2d");
  const address = new URLSearchParams(location.search);

  // Request kinds, as the game reads them.
  const SAVE = 0, REPLAY = 1, AGAIN = 2, SHARE = 3, SEEK = 4;
  // The longest recording the page takes from a link or an address, as the
  // program takes from a file.
  const kMostRecordingBytes = 64 * 1024 * 1024;

  let wake = null;
  // The whole screen's pixels, as last shown.
  let picture = null;
  // { context, output } once a key or click allowed it.
  let sound = null;
  let muted = false;
  const tones = new Map();

  const page = {
    keys: [],
    requests: [],
    trace: "",
    // For the figures and the tests: when the first picture came, how many
    // pictures have been drawn, and how long after each key the next one came.
    stats: { firstPictureMs: null, pictures: 0, keyMs: null, keyToPictureMs: [], tones: 0, lowestHz: null, highestHz: null },
    saved: [],

    sleep(ms) {
      return new Promise((resolve) => {
        const timer = setTimeout(finish, Math.max(0, ms));
        function finish() {
          clearTimeout(timer);
          if (wake === finish) wake = null;
          resolve();
        }
        wake = finish;
      });
    },
    // Ends the game's sleep now: news for it (web/online.js).
    wakeUp() { if (wake) wake(); },
    // The part of the picture that changed: `width` x `height` pixels at
    // x, y of a screen of screenWidth x screenHeight.
    show(rgba, x, y, width, height, screenWidth, screenHeight) {
      if (screen.width !== screenWidth || screen.height !== screenHeight) {
        screen.width = screenWidth;
        screen.height = screenHeight;
      }
      // One picture of the whole screen kept for good: the changed part is
      // copied into it and only that part goes to the canvas, so no picture
      // leaves garbage behind for the collector.
      if (!picture || picture.width !== screenWidth || picture.height !== screenHeight) {
        picture = new ImageData(screenWidth, screenHeight);
      }
      const rowBytes = width * 4;
      for (let row = 0; row < height; row += 1) {
        picture.data.set(rgba.subarray(row * rowBytes, (row + 1) * rowBytes), ((y + row) * screenWidth + x) * 4);
      }
      screenContext.putImageData(picture, 0, 0, x, y, width, height);
      const now = performance.now();
      if (page.stats.firstPictureMs === null) page.stats.firstPictureMs = now;
      if (page.stats.keyMs !== null) {
        page.stats.keyToPictureMs.push(now - page.stats.keyMs);
        page.stats.keyMs = null;
      }
      page.stats.pictures += 1;
    },
    setNote(text, rgba, width, height) {
      note.hidden = text === "";
      note.dataset.text = text;
      note.setAttribute("aria-label", text);
      if (text === "") return;
      note.width = width;
      note.height = height;
      noteContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      fit();
    },
    setStatus(text) { status.textContent = text; },
    // The sound's clock, which stands still while the sound rests.
    soundNow() { return sound && sound.context.state !== "closed" ? sound.context.currentTime : -1; },
    playTone(sequence, start, end, frequency) {
      if (!sound) return;
      wakeSound();
      let tone = tones.get(sequence);
      if (!tone) {
        tone = sound.context.createOscillator();
        tone.type = "square";
        tone.frequency.value = frequency;
        tone.connect(sound.output);
        tone.onended = () => {
          tone.disconnect();
          tones.delete(sequence);
          if (tones.size === 0) restSoundSoon();
        };
        tone.start(start);
        tones.set(sequence, tone);
        page.stats.tones += 1;
        page.stats.lowestHz = Math.min(page.stats.lowestHz ?? frequency, frequency);
        page.stats.highestHz = Math.max(page.stats.highestHz ?? frequency, frequency);
      }
      tone.stop(Math.max(end, start));
    },
    offerFile(name, text) {
      page.saved.push({ name, text });
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      page.setStatus("saved as " + name);
    },
    // A link that carries the recording `text` in its fragment, packed with
    // the browser's own deflate and written in URL-safe base64.
    offerLink(name, text) {
      packed(text).then((data) => {
        const fragment = new URLSearchParams({ name, recording: data });
        const url = location.origin + location.pathname + location.search.replace(/[?&]replay=[^&]*/, "") + "#" + fragment;
        linkBox.value = url;
        linkBox.hidden = false;
        linkBox.select();
        page.shared.push(url);
        if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(url).catch(() => {});
        page.setStatus("a link to " + name + " (" + url.length + " characters) is below: whoever opens it watches the match");
      }, (error) => page.setStatus("no link: " + error.message));
    },
    shared: [],
    // The replay's timeline: a tick where each round starts, the part
    // played and where the replay stands, with the place in words.
    setTimeline(rounds, place, text) {
      timeline.hidden = place < 0;
      page.timeline = { rounds, place, text };
      if (place < 0) return;
      const width = timeline.width;
      const height = timeline.height;
      const context = timelineContext;
      context.fillStyle = "#000";
      context.fillRect(0, 0, width, height);
      context.fillStyle = "#333";
      context.fillRect(0, 11, width, 6);
      context.fillStyle = "#0aa";
      context.fillRect(0, 11, Math.round(place * width), 6);
      context.fillStyle = "#aaa";
      for (const start of rounds) context.fillRect(Math.min(width - 1, Math.round(start * width)), 6, 1, 16);
      context.fillStyle = "#ff5";
      context.fillRect(Math.min(width - 4, Math.max(0, Math.round(place * width) - 2)), 2, 4, 24);
      timeline.setAttribute("aria-valuetext", text);
      timeline.title = text;
    },
    timeline: null,
    appendTrace(text) { page.trace += text; },
    gameOver(message) {
      overText.textContent = message || "Thanks for playing.";
      over.hidden = false;
      document.getElementById("again").focus();
    },
    pacePercent() {
      const pace = Number(address.get("pace") || 100);
      return Number.isInteger(pace) && pace >= 1 && pace <= 10000 ? pace : 100;
    },
    wantsTrace() { return address.has("trace"); },
    // ?computer=1|2|both and ?demo: the computer's cycles (0 none, 3 both).
    computerCycles() {
      if (address.has("demo")) return 3;
      return { "1": 1, "2": 2, both: 3 }[address.get("computer")] || 0;
    },
    // ?level=easy|normal|hard: 1 easy, 2 hard, 0 normal.
    computerLevel() { return { easy: 1, hard: 2 }[address.get("level")] || 0; },
    // A key the page types itself (touch.js), as a key event names it. It
    // tells no lock state: no lock note follows it.
    type(key, code) {
      startSound();
      page.keys.push({ key, code, flags: 0 });
      page.stats.keyMs = performance.now();
      if (wake) wake();
    },
  };

  function ask(kind, name = "", text = "") {
    page.requests.push({ kind, name, text });
    if (wake) wake();
  }

  // The picture at the monitor's 4:3, as large as the page allows, with
  // black bars; the note at the same scale below it.
  function fit() {
    // At 4:3, or with square pixels (the settings' picture) at 8:5.
    const aspect = page.squarePixels ? 8 / 5 : 4 / 3;
    const width = Math.min(stage.clientWidth, stage.clientHeight * aspect);
    const height = width / aspect;
    screen.style.width = Math.floor(width) + "px";
    screen.style.height = Math.floor(height) + "px";
    // The note never wider than the picture, however long it is.
    const scale = Math.min(Math.max(1, Math.floor(width / 320)), width / note.width);
    note.style.width = Math.floor(note.width * scale) + "px";
    note.style.height = Math.floor(note.height * scale) + "px";
  }
  // The stage changes size with the window and with what shows below it
  // (the note, the offer to play again).
  if (typeof ResizeObserver === "function") {
    new ResizeObserver(fit).observe(stage);
  } else {
    window.addEventListener("resize", fit);
  }
  fit();

  // A running audio graph costs CPU even when silent: the sound rests a
  // moment after the last tone and wakes for the next. Its clock stands
  // still meanwhile, so a tone placed on it waits for the wake-up.
  let restTimer = null;
  function restSoundSoon() {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      if (sound && tones.size === 0 && sound.context.state === "running") sound.context.suspend();
    }, 1000);
  }
  function wakeSound() {
    clearTimeout(restTimer);
    if (sound.context.state === "suspended") sound.context.resume();
  }

  // Browsers start sound only after a key or a click.
  function startSound() {
    document.body.classList.add("started");
    if (!sound) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      const context = new Context();
      // The square wave at a moderate volume, its harshest edges softened.
      const softening = context.createBiquadFilter();
      softening.type = "lowpass";
      softening.frequency.value = 6000;
      const volume = context.createGain();
      volume.gain.value = muted ? 0 : 0.15;
      softening.connect(volume);
      volume.connect(context.destination);
      sound = { context, output: softening, volume };
      restSoundSoon();
    }
  }

  // The lock keys as the event tells them; flags as the game reads them.
  function flagsOf(event) {
    let flags = 0;
    if (event.ctrlKey) flags |= 1;
    if (event.altKey) flags |= 2;
    if (event.shiftKey) flags |= 4;
    if (event.metaKey) flags |= 8;
    if (event.repeat) flags |= 16;
    if (typeof event.getModifierState === "function") {
      flags |= 32 | 128;
      if (event.getModifierState("CapsLock")) flags |= 64;
      if (event.getModifierState("NumLock")) flags |= 256;
    }
    return flags;
  }

  // Keys the browser keeps for itself: its own shortcuts (with Ctrl or the
  // system key, bar the break key), fullscreen, the developer tools.
  function browsersOwn(event) {
    if (event.metaKey) return true;
    if (event.key === "F11" || event.key === "F12") return true;
    if (event.ctrlKey && !event.altKey) {
      return !(event.key === "Pause" || event.key === "Cancel" || event.key === "ScrollLock" ||
               event.code === "Pause" || event.code === "ScrollLock");
    }
    return false;
  }

  window.addEventListener("keydown", (event) => {
    startSound();
    // At the end only Enter (play again) and Esc (the menu) mean anything;
    // with the menu open every key is the menu's.
    if (!over.hidden && !page.menuIsOpen && event.key !== "Escape") {
      if (event.key === "Enter") {
        event.preventDefault();
        playAgain();
      }
      return;
    }
    if (event.altKey && event.key === "Enter") {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    page.keys.push({ key: event.key, code: event.code, flags: flagsOf(event) });
    page.stats.keyMs = performance.now();
    if (!browsersOwn(event)) event.preventDefault();
    if (wake) wake();
  }, true);
  window.addEventListener("pointerdown", startSound, true);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  function playAgain() {
    over.hidden = true;
    ask(AGAIN);
  }
  // A file chosen or dropped goes to the game byte for byte, as the program
  // reads one; a file larger than the program takes is refused unread.
  function replayFile(file) {
    if (!file) return;
    if (file.size > kMostRecordingBytes) {
      say("The file " + file.name.slice(0, 200) + " is larger than 64 MiB, more than any match needs, so it is not replayed. The game plays on.");
      return;
    }
    file.arrayBuffer().then((buffer) => {
      notice.hidden = true;
      over.hidden = true;
      ask(REPLAY, file.name, new Uint8Array(buffer));
    }, (error) => {
      say("The file " + file.name.slice(0, 200) + " cannot be read (" + (error.message || "no reason given") + "). The game plays on.");
    });
  }

  // Buttons never keep the focus, or Space and Enter would press them again.
  function button(id, action) {
    const element = document.getElementById(id);
    element.addEventListener("click", () => {
      element.blur();
      action();
    });
  }
  button("fullscreen", toggleFullscreen);
  function setMuted(quiet) {
    muted = quiet;
    muteButton.setAttribute("aria-pressed", String(muted));
    muteButton.textContent = muted ? "Unmute" : "Mute";
    if (sound) sound.volume.gain.value = muted ? 0 : 0.15;
  }
  button("mute", () => setMuted(!muted));
  button("save", () => ask(SAVE));
  button("share", () => ask(SHARE));
  button("open", () => fileInput.click());
  button("again", playAgain);
  fileInput.addEventListener("change", () => {
    replayFile(fileInput.files[0]);
    fileInput.value = "";
  });

  window.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  window.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  window.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    replayFile(event.dataTransfer.files[0]);
  });

  // A press on the timeline, and a drag along it, go there.
  let dragging = false;
  let lastAsked = -1;
  function seekAt(event) {
    const box = timeline.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    // Finer than a pixel of the strip is no new place.
    if (Math.abs(fraction - lastAsked) < 1 / timeline.width) return;
    lastAsked = fraction;
    ask(SEEK, "", fraction.toFixed(6));
  }
  timeline.addEventListener("pointerdown", (event) => {
    dragging = true;
    lastAsked = -1;
    timeline.setPointerCapture(event.pointerId);
    seekAt(event);
  });
  timeline.addEventListener("pointermove", (event) => { if (dragging) seekAt(event); });
  timeline.addEventListener("pointerup", () => { dragging = false; });
  timeline.addEventListener("pointercancel", () => { dragging = false; });

  // -- recordings carried by links --------------------------------------
  function toBase64Url(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    }
    return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error("it holds characters a link's recording never has");
    const plain = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = new Uint8Array(plain.length);
    for (let at = 0; at < plain.length; at += 1) bytes[at] = plain.charCodeAt(at);
    return bytes;
  }
  async function streamed(bytes, transform) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > kMostRecordingBytes) throw new Error("it unpacks to more than 64 MiB");
      parts.push(value);
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }
  async function packed(text) {
    return toBase64Url(await streamed(new TextEncoder().encode(text), new CompressionStream("deflate-raw")));
  }
  async function unpacked(data) {
    const bytes = await streamed(fromBase64Url(data), new DecompressionStream("deflate-raw"));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  }
  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
  }
  // A recording named by the address: packed into its fragment by the
  // share button, or fetched from ?replay=URL. Anything wrong with it is
  // said below the picture, and the page plays on as ever.
  async function replayFromAddress() {
    const fragment = new URLSearchParams(location.hash.slice(1));
    if (fragment.has("recording")) {
      const name = (fragment.get("name") || "shared-match.txt").slice(0, 200);
      try {
        ask(REPLAY, name, await unpacked(fragment.get("recording")));
      } catch (error) {
        say("This link's recording is damaged, so it cannot be replayed (" + (error.message || "it does not unpack") + "). The game plays as usual.");
      }
      return;
    }
    const source = address.get("replay");
    if (source === null) return;
    let url;
    try {
      url = new URL(source, location.href);
    } catch (error) {
      say("The address to replay from, " + source.slice(0, 200) + ", is not an address.");
      return;
    }
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error("the server answered " + response.status);
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length > kMostRecordingBytes) throw new Error("it is larger than 64 MiB");
      const name = decodeURIComponent(url.pathname.split("/").pop() || "") || "recording.txt";
      ask(REPLAY, name.slice(0, 200), bytes);
    } catch (error) {
      say("The recording at " + url.href.slice(0, 200) + " cannot be fetched (" + (error.message || "no answer") + "). The game plays as usual.");
    }
  }
  replayFromAddress();

  // While the menu holds the game its sound rests too; the next tone wakes it.
  function holdSound() {
    if (sound && sound.context.state === "running") sound.context.suspend();
  }
  // For menu.js: the requests, the sound's switch and the picture's fit.
  Object.assign(page, { ask, setMuted, fit, holdSound });
  window.Module = { zepraPage: page };

  // The touch controls only for a touch screen: nobody else fetches them.
  if (window.matchMedia && matchMedia("(pointer: coarse)").matches) {
    document.body.classList.add("touch");
    const script = document.createElement("script");
    script.src = "touch.js";
    document.body.appendChild(script);
  }
})();
