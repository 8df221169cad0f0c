// The page's side of the menu (the game draws the menu itself, over its
// picture): the pointer's moves and presses on the picture while it is
// open, the menu button (a touch screen has no Esc), the gamepads through
// the browser's Gamepad API (in play and in the menu), and the browser's storage, where the settings,
// the way chosen last and the matches kept stay between visits.
"use strict";

(function () {
  const page = Module.zepraPage;
  const screen = document.getElementById("screen");
  const over = document.getElementById("over");
  const address = new URLSearchParams(location.search);
  // Request kinds, as the game reads them.
  const OPEN_MENU = 5, MENU_POINT = 6, MENU_PICK = 7, PAD_BUTTON = 8;
  const kStoragePrefix = "zepra.";

  Object.assign(page, {
    menuIsOpen: false,
    squarePixels: false,
    menuOpened(open) {
      page.menuIsOpen = open;
      document.body.classList.toggle("menu-open", open);
      // The game's end offer goes while the menu is up; the game offers it
      // again if the menu goes back to it.
      if (open) {
        over.hidden = true;
        page.holdSound();
      }
    },
    stored(name) {
      try {
        return localStorage.getItem(kStoragePrefix + name) || "";
      } catch (error) {
        return "";
      }
    },
    store(name, text) {
      try {
        if (text === "") {
          localStorage.removeItem(kStoragePrefix + name);
        } else {
          localStorage.setItem(kStoragePrefix + name, text);
        }
        return true;
      } catch (error) {
        return false;
      }
    },
    useSettings(sound, square) {
      page.setMuted(!sound);
      page.squarePixels = square;
      page.fit();
    },
    openAddress(query) { location.assign(location.pathname + query); },
    relayUrl() { return address.get("relay") || ""; },
  });

  // Where a pointer stands on the picture, in the screen's 320x200 pixels.
  function screenPoint(event) {
    const box = screen.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * 320;
    const y = ((event.clientY - box.top) / box.height) * 200;
    if (!(x >= 0 && x <= 320 && y >= 0 && y <= 200)) return null;
    return x.toFixed(1) + " " + y.toFixed(1);
  }
  screen.addEventListener("pointermove", (event) => {
    const point = page.menuIsOpen && screenPoint(event);
    if (point) page.ask(MENU_POINT, "", point);
  });
  screen.addEventListener("pointerdown", (event) => {
    const point = page.menuIsOpen && screenPoint(event);
    if (!point) return;
    event.preventDefault();
    page.ask(MENU_PICK, "", point);
  });

  // Gamepads in the Gamepad API's standard layout: each button pressed is
  // handed over by its place, named as the game's pad map names it, and
  // the left stick's position whenever it moves a step; which cycle a pad
  // steers and what each button does is the game's (as in the window).
  const kButtonNames = { 0: "a", 1: "b", 2: "x", 3: "y", 4: "leftshoulder", 5: "rightshoulder",
                         8: "back", 9: "start", 12: "dpup", 13: "dpdown", 14: "dpleft", 15: "dpright" };
  // gamepad index -> { buttons: [pressed...], stick: "x y" }
  const padsSeen = new Map();
  let polling = false;
  function pollPads() {
    const pads = Array.from(navigator.getGamepads ? navigator.getGamepads() : []).filter((pad) => pad && pad.connected);
    pads.forEach((pad, order) => {
      const seen = padsSeen.get(pad.index) || { buttons: [], stick: "0 0" };
      pad.buttons.forEach((button, at) => {
        const pressed = button.pressed;
        if (pressed && !seen.buttons[at] && kButtonNames[at]) page.ask(PAD_BUTTON, kButtonNames[at], String(order));
        seen.buttons[at] = pressed;
      });
      // The stick in eighths, so that only a real move is handed over.
      const axis = (value) => Math.round(Math.max(-1, Math.min(1, value || 0)) * 8) * 4096;
      const stick = Math.min(32767, axis(pad.axes[0])) + " " + Math.min(32767, axis(pad.axes[1]));
      if (stick !== seen.stick) page.ask(PAD_BUTTON, "leftstick", order + " " + stick);
      seen.stick = stick;
      padsSeen.set(pad.index, seen);
    });
    polling = pads.length > 0;
    if (polling) requestAnimationFrame(pollPads);
  }
  window.addEventListener("gamepadconnected", () => {
    if (!polling) {
      polling = true;
      requestAnimationFrame(pollPads);
    }
  });
  window.addEventListener("gamepaddisconnected", (event) => padsSeen.delete(event.gamepad.index));

  const menuButton = document.getElementById("menu");
  menuButton.addEventListener("click", () => {
    menuButton.blur();
    page.ask(OPEN_MENU);
  });
})();
