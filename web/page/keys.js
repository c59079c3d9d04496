// Live keys: the Keyboard area sends each keydown and keyup over a WebSocket, in order, with a
// heartbeat every 300 ms; losing the focus, being hidden or closed lets go of everything. The
// on-screen FM77AV keyboard sends its keys by name: a tap presses and releases, a long press
// holds until the finger lifts; SHIFT, CTRL and GRAPH latch for the next key.
"use strict";

(() => {
  const HOLD_AFTER_MS = 400;
  const BEAT_MS = 300;

  // The FM77AV's keys in its rows: [name, legend, kana legend, width]. Names as the program
  // names them; blank names are gaps.
  const MAIN = [
    [["BREAK", "BREAK"], ["PF1", "PF1"], ["PF2", "PF2"], ["PF3", "PF3"], ["PF4", "PF4"],
     ["PF5", "PF5"], ["PF6", "PF6"], ["PF7", "PF7"], ["PF8", "PF8"], ["PF9", "PF9"],
     ["PF10", "PF10"]],
    [["ESC", "ESC"], ["1", "1", "ﾇ"], ["2", "2", "ﾌ"], ["3", "3", "ｱ"], ["4", "4", "ｳ"],
     ["5", "5", "ｴ"], ["6", "6", "ｵ"], ["7", "7", "ﾔ"], ["8", "8", "ﾕ"], ["9", "9", "ﾖ"],
     ["0", "0", "ﾜ"], ["MINUS", "-", "ﾎ"], ["HAT", "^", "ﾍ"], ["YEN", "¥", "ｰ"],
     ["BACKSPACE", "BS"]],
    [["TAB", "TAB", "", 1.5], ["Q", "Q", "ﾀ"], ["W", "W", "ﾃ"], ["E", "E", "ｲ"], ["R", "R", "ｽ"],
     ["T", "T", "ｶ"], ["Y", "Y", "ﾝ"], ["U", "U", "ﾅ"], ["I", "I", "ﾆ"], ["O", "O", "ﾗ"],
     ["P", "P", "ｾ"], ["AT", "@", "ﾞ"], ["LEFT_SQUARE_BRACKET", "[", "ﾟ"],
     ["RETURN", "RETURN", "", 1.5]],
    [["CTRL", "CTRL", "", 1.75], ["A", "A", "ﾁ"], ["S", "S", "ﾄ"], ["D", "D", "ｼ"],
     ["F", "F", "ﾊ"], ["G", "G", "ｷ"], ["H", "H", "ｸ"], ["J", "J", "ﾏ"], ["K", "K", "ﾉ"],
     ["L", "L", "ﾘ"], ["SEMICOLON", ";", "ﾚ"], ["COLON", ":", "ｹ"],
     ["RIGHT_SQUARE_BRACKET", "]", "ﾑ"]],
    [["LEFT_SHIFT", "SHIFT", "", 2.25], ["Z", "Z", "ﾂ"], ["X", "X", "ｻ"], ["C", "C", "ｿ"],
     ["V", "V", "ﾋ"], ["B", "B", "ｺ"], ["N", "N", "ﾐ"], ["M", "M", "ﾓ"],
     ["COMMA", ",", "ﾈ"], ["DOT", ".", "ﾙ"], ["SLASH", "/", "ﾒ"], ["DOUBLE_QUOTE", "_", "ﾛ"],
     ["RIGHT_SHIFT", "SHIFT", "", 1.75]],
    [["CAPS", "CAPS"], ["GRAPH", "GRAPH"], ["LEFT_SPACE", "SPACE", "", 2],
     ["MID_SPACE", "SPACE", "", 3], ["RIGHT_SPACE", "SPACE", "", 2], ["KANA", "KANA"]],
  ];
  const EDIT = [
    [["EL", "EL"], ["CLS", "CLS"], ["DUP", "DUP"]],
    [["INS", "INS"], ["HOME", "HOME"], ["DEL", "DEL"]],
    [["", ""], ["UP", "↑"], ["", ""]],
    [["LEFT", "←"], ["DOWN", "↓"], ["RIGHT", "→"]],
  ];
  const NUMPAD = [
    [["NUM_STAR", "*"], ["NUM_SLASH", "/"], ["NUM_PLUS", "+"], ["NUM_MINUS", "-"]],
    [["NUM_7", "7"], ["NUM_8", "8"], ["NUM_9", "9"], ["NUM_EQUAL", "="]],
    [["NUM_4", "4"], ["NUM_5", "5"], ["NUM_6", "6"], ["NUM_COMMA", ","]],
    [["NUM_1", "1"], ["NUM_2", "2"], ["NUM_3", "3"], ["NUM_RETURN", "RET"]],
    [["NUM_0", "0", "", 2], ["NUM_DOT", "."]],
  ];
  const LATCHES = { LEFT_SHIFT: "shift", CTRL: "ctrl", GRAPH: "graph" };

  const area = document.getElementById("keyArea");
  const board = document.getElementById("fmKeyboard");
  const liveState = document.getElementById("liveState");
  let socket = null;
  let beat = null;
  const down = new Set();  // KeyboardEvent.code sent down
  const latched = { shift: false, ctrl: false, graph: false };
  const holding = new Map();  // pointerId -> key name held

  function send(frame) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify(frame));
      return true;
    }
    return false;
  }

  function connect() {
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    socket = new WebSocket(scheme + location.host + "/api/keys");
    socket.onopen = () => {
      liveState.textContent = "Live keys: connected";
      liveState.className = "live good";
      beat = setInterval(() => send({ type: "beat" }), BEAT_MS);
    };
    socket.onclose = () => {
      liveState.textContent = "Live keys: not connected (trying again)";
      liveState.className = "live bad";
      clearInterval(beat);
      down.clear();
      // A page whose session ended (panel.js says so) stops knocking.
      if (typeof loggedOut !== "undefined" && loggedOut) return;
      setTimeout(connect, 1000);
    };
  }

  // Everything held goes up: the area lost the focus, or the page is hidden or closed.
  function releaseAll() {
    down.clear();
    for (const name of holding.values()) send({ type: "fmkey", name, stroke: "release" });
    holding.clear();
    for (const key of board.querySelectorAll(".pressing")) key.classList.remove("pressing");
    send({ type: "release" });
  }

  // Keys the browser would take for itself are kept for the FM77AV where it lets us.
  area.addEventListener("keydown", (event) => {
    if (event.isComposing || event.keyCode === 229) return;  // the input method's
    event.preventDefault();
    if (event.repeat || down.has(event.code)) return;  // the program repeats by itself
    down.add(event.code);
    send({ type: "keydown", code: event.code, key: event.key });
  });
  area.addEventListener("keyup", (event) => {
    if (!down.delete(event.code)) return;
    event.preventDefault();
    send({ type: "keyup", code: event.code, key: event.key });
  });
  area.addEventListener("compositionend", (event) => {
    if (event.data) send({ type: "text", text: event.data });
    area.value = "";
  });
  area.addEventListener("input", (event) => {
    if (!event.isComposing) area.value = "";
  });
  area.addEventListener("blur", releaseAll);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") releaseAll();
  });
  window.addEventListener("pagehide", releaseAll);

  document.getElementById("fullScreen").addEventListener("click", () => {
    const section = document.getElementById("keyboardSection");
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (section.requestFullscreen) {
      section.requestFullscreen().then(() => area.focus()).catch(() => {});
    }
  });

  function latchShown() {
    for (const [name, which] of Object.entries(LATCHES)) {
      const key = board.querySelector('[data-name="' + name + '"]');
      if (key) key.classList.toggle("latched", latched[which]);
    }
  }

  function keyFrame(name, stroke) {
    return { type: "fmkey", name, stroke, shift: latched.shift, ctrl: latched.ctrl,
             graph: latched.graph };
  }

  function onKeyDown(event, key) {
    event.preventDefault();
    const name = key.dataset.name;
    try {
      key.setPointerCapture(event.pointerId);  // the finger may slide off the key
    } catch (e) {
      // a pointer the browser does not track (a synthetic one) needs none
    }
    key.classList.add("pressing");
    key.timer = setTimeout(() => {
      key.timer = null;
      holding.set(event.pointerId, name);
      send(keyFrame(name, "press"));
    }, HOLD_AFTER_MS);
  }

  function onKeyUp(event, key, cancelled) {
    const name = key.dataset.name;
    key.classList.remove("pressing");
    if (key.timer) {
      clearTimeout(key.timer);
      key.timer = null;
      if (cancelled) return;
      if (LATCHES[name]) {
        latched[LATCHES[name]] = !latched[LATCHES[name]];
      } else {
        send(keyFrame(name, "tap"));
        latched.shift = latched.ctrl = latched.graph = false;
      }
      latchShown();
      return;
    }
    if (holding.get(event.pointerId) === name) {
      holding.delete(event.pointerId);
      send({ type: "fmkey", name, stroke: "release" });
      if (!LATCHES[name]) {
        latched.shift = latched.ctrl = latched.graph = false;
        latchShown();
      }
    }
  }

  function block(rows, className) {
    const part = document.createElement("div");
    part.className = "fm-block " + className;
    for (const row of rows) {
      const line = document.createElement("div");
      line.className = "fm-row";
      for (const [name, legend, kana, width] of row) {
        const key = document.createElement(name ? "button" : "span");
        key.className = name ? "fm-key" : "fm-gap";
        key.style.flexGrow = String(width || 1);
        if (name) {
          key.type = "button";
          key.dataset.name = name;
          key.title = name;
          key.innerHTML = "<span class=legend></span><span class=kana></span>";
          key.firstChild.textContent = legend;
          key.lastChild.textContent = kana || "";
          key.addEventListener("pointerdown", (e) => onKeyDown(e, key));
          key.addEventListener("pointerup", (e) => onKeyUp(e, key, false));
          key.addEventListener("pointercancel", (e) => onKeyUp(e, key, true));
          key.addEventListener("contextmenu", (e) => e.preventDefault());
        }
        line.append(key);
      }
      part.append(line);
    }
    board.append(part);
  }
  block(MAIN, "fm-main");
  block(EDIT, "fm-edit");
  block(NUMPAD, "fm-num");

  // The keys held at the FM77AV are shown pressed; the kana legends while KANA is on.
  window.onFmState = (state) => {
    const held = new Set(state.heldKeys || []);
    for (const key of board.querySelectorAll(".fm-key")) {
      key.classList.toggle("held", held.has(key.dataset.name));
    }
    board.classList.toggle("kana-on", !!state.kanaLock);
  };

  connect();
})();
