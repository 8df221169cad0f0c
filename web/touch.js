// Play by touch: large buttons for one cycle (the four turns, slower,
// faster), a swipe on the picture to turn, and a tap on it to answer the
// game's prompts. page.js loads this file only on a touch screen, so a visit
// from a desktop never fetches it.
//
// Everything here reaches the game as the keys a person at the PC's
// keyboard would type, through Module.zepraPage.type: "W", "8", "N". Those
// keys carry no lock state, so the page never asks a touch player to turn a
// lock on (the game needs CapsLock only so that its letters come in upper
// case, and the page types them so).
"use strict";

(function () {
  const page = window.Module && window.Module.zepraPage;
  if (!page) return;

  // The keys of each cycle, as the game reads them in play. They go with no
  // place on the keyboard, so no key map turns them into other keys.
  const kCycleKeys = {
    1: { up: "W", left: "A", down: "Z", right: "D", slower: "Q", faster: "E" },
    2: { up: "8", left: "4", down: "2", right: "6", slower: "7", faster: "9" },
  };
  // "N" answers every prompt the game asks and does nothing in play: at the
  // title question it starts the match without the instructions, at a start
  // prompt (which takes any key) it starts the round, and at the question
  // after a match it ends the game, whose end offers "Play again". Enter
  // would leave the last question unanswerable by touch, and "Y" at the
  // title would open the instructions, which speak of the keyboard's locks.
  const kAnswer = "N";
  // How far a finger moves on the picture, in CSS pixels, before it is a
  // swipe rather than a tap; each further stretch as long turns again.
  const kSwipePx = 24;

  // Which cycle the buttons steer: the one the computer leaves to you; of
  // two players on one phone, the left one (a second player may still use
  // a keyboard). A demonstration has no cycle for you.
  function yourCycle() {
    const computer = page.computerCycles();
    if (computer === 3) return 0;
    return computer === 1 ? 2 : 1;
  }

  function press(action) {
    const cycle = yourCycle();
    if (cycle === 0) return;
    page.type(kCycleKeys[cycle][action], "");
  }

  // -- the buttons ---------------------------------------------------------
  const panel = document.createElement("div");
  panel.id = "touch";
  const kButtons = [
    ["up", "\u25b2", "turn up"],
    ["left", "\u25c0", "turn left"],
    ["down", "\u25bc", "turn down"],
    ["right", "\u25b6", "turn right"],
    ["slower", "slower", "slower"],
    ["faster", "faster", "faster"],
  ];
  const turns = document.createElement("div");
  turns.className = "turns";
  const speeds = document.createElement("div");
  speeds.className = "speeds";
  for (const [action, label, name] of kButtons) {
    const element = document.createElement("button");
    element.type = "button";
    element.className = "touch-" + action;
    element.dataset.action = action;
    element.textContent = label;
    element.setAttribute("aria-label", name);
    // On the press, not the release: a turn a fraction of a second late is
    // a crash. The default would focus the button, or start a long press.
    element.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      press(action);
    });
    element.addEventListener("contextmenu", (event) => event.preventDefault());
    (action === "slower" || action === "faster" ? speeds : turns).appendChild(element);
  }
  const help = document.createElement("div");
  help.className = "touch-help";
  panel.append(turns, help, speeds);
  document.body.appendChild(panel);

  function describe() {
    const cycle = yourCycle();
    panel.classList.toggle("watching", cycle === 0);
    help.textContent = cycle === 0
      ? "The computer plays both cycles. Tap the picture to answer the game."
      : "Tap the picture to answer the game. Steer the " + (cycle === 1 ? "left" : "right") +
        " cycle with the buttons, or swipe on the picture.";
  }
  describe();

  // -- swipes and taps on the picture ------------------------------------
  const stage = document.getElementById("stage");
  let finger = null;   // { id, x, y, swiped: the last turn or false } while a finger is down
  stage.addEventListener("pointerdown", (event) => {
    // A mouse clicks as ever, and the open menu takes its own taps.
    if (event.pointerType === "mouse" || page.menuIsOpen) return;
    event.preventDefault();
    finger = { id: event.pointerId, x: event.clientX, y: event.clientY, swiped: false };
    stage.setPointerCapture(event.pointerId);
  });
  stage.addEventListener("pointermove", (event) => {
    if (!finger || event.pointerId !== finger.id) return;
    const dx = event.clientX - finger.x;
    const dy = event.clientY - finger.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < kSwipePx) return;
    const turn = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? "right" : "left") : (dy > 0 ? "down" : "up");
    // A finger that goes on measures from here, and turns again only when
    // it changes course: up, then right, in one stroke, one key each.
    if (turn !== finger.swiped) press(turn);
    finger.x = event.clientX;
    finger.y = event.clientY;
    finger.swiped = turn;
  });
  stage.addEventListener("pointerup", (event) => {
    if (!finger || event.pointerId !== finger.id) return;
    if (!finger.swiped && !page.menuIsOpen) page.type(kAnswer, "");
    finger = null;
  });
  stage.addEventListener("pointercancel", () => { finger = null; });

  document.body.classList.add("touch");
  page.touch = { describe };
})();
