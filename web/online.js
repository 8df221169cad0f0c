// The page's side of online play: what the address asks for (?relay=URL
// with &host, &join=CODE or &watch=CODE) and the one WebSocket to the
// relay. The game (src/hosts/web/web_socket_link.cpp) reads and decides
// everything; this file only keeps what the socket brought until the game
// takes it, and wakes the game's sleep when something came.
"use strict";

(function () {
  const address = new URLSearchParams(location.search);
  let socket = null;
  // What came, oldest first: { text } from the relay itself, { bytes } a
  // player's message.
  let inbox = [];
  // 0 reaching the relay, 1 open, 2 closed; how it closed.
  let state = 0;
  let opened = false;
  let closed = { code: 0, reason: "", clean: false };

  function news() { Module.zepraPage.wakeUp(); }

  Module.zepraOnline = {
    // The address's words, as given ("" when absent); host: 1 when asked.
    // word(0) the relay, word(1) the code to join, word(2) the one to watch.
    word(which) { return address.get(["relay", "join", "watch"][which]) || ""; },
    hosting() { return address.has("host") ? 1 : 0; },

    // Opens the socket; `request` is the first thing said once it is open.
    // An address the browser will not open closes at once, with its words.
    open(url, request) {
      inbox = [];
      state = 0;
      opened = false;
      closed = { code: 0, reason: "", clean: false };
      try {
        socket = new WebSocket(url);
      } catch (error) {
        state = 2;
        closed.reason = error.message || "the browser will not open it";
        return;
      }
      socket.binaryType = "arraybuffer";
      socket.onopen = () => {
        opened = true;
        state = 1;
        socket.send(request);
        news();
      };
      socket.onmessage = (event) => {
        inbox.push(typeof event.data === "string" ? { text: event.data } : { bytes: new Uint8Array(event.data) });
        news();
      };
      socket.onclose = (event) => {
        state = 2;
        closed = { code: event.code, reason: event.reason, clean: event.wasClean };
        socket = null;
        news();
      };
    },
    // What came, oldest first; the game takes it from the front.
    inbox() { return inbox; },
    state() { return state; },
    opened() { return opened ? 1 : 0; },
    closedCode() { return closed.code; },
    closedClean() { return closed.clean ? 1 : 0; },
    closedReason() { return closed.reason; },
    // False when the socket is not open. An unreliable message is left
    // out while much is still unwritten: the next one makes it good.
    send(bytes, unreliable) {
      if (!socket || socket.readyState !== WebSocket.OPEN) return false;
      if (unreliable && socket.bufferedAmount > 16384) return true;
      socket.send(bytes);
      return true;
    },
    // Says goodbye; what was sent still goes out first.
    close() {
      if (socket) socket.close(1000);
    },
    // Ends at once: nothing more comes from it.
    drop() {
      if (socket) {
        socket.onclose = socket.onmessage = socket.onopen = null;
        socket.close();
        socket = null;
      }
      state = 2;
    },
  };
})();
