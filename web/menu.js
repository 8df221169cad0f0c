// The page's side of the menu (the game draws the menu itself, over its
// picture): the pointer's moves and presses on the picture while it is
// open, the menu button (a touch screen has no Esc), the gamepads through
// the browser's Gamepad API, and the browser's storage, where the settings,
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
      if (open) over.hidden = true;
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

  const menuButton = document.getElementById("menu");
  menuButton.addEventListener("click", () => {
    menuButton.blur();
    page.ask(OPEN_MENU);
  });
})();
