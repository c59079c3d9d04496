// The web panel: the state comes as a stream of server-sent events; each control posts the
// panel's command. The page's own origin is sent with every change, and the login cookie goes
// along by itself. The live keys and the on-screen keyboard are keys.js's.
"use strict";

const $ = (id) => document.getElementById(id);
let shownNotice = -1;
let online = false;
let lastState = null;
let loggedOut = false;

// The page's session no longer works (the box's token was renewed): said once, and the page
// stops asking, so that a forgotten tab does not knock on the box for ever.
function logOut(answer) {
  if (loggedOut) return;
  loggedOut = true;
  online = false;
  $("offline").hidden = true;
  $("loggedOut").textContent =
    answer.error || "The box's access token changed: open the new login link";
  $("loggedOut").hidden = false;
}

async function post(path, body) {
  try {
    const response = await fetch(path, { method: "POST", body: body ?? null });
    if (!response.ok) {
      const answer = await response.json().catch(() => ({}));
      if (response.status === 401 || response.status === 429) {
        logOut(answer);
        return false;
      }
      showNotice(answer.error || "Refused (" + response.status + ")");
    }
    return response.ok;
  } catch (e) {
    showNotice("The program cannot be reached.");
    return false;
  }
}

function showNotice(text) {
  $("notice").textContent = text;
}

function setChecked(id, on) {
  const box = $(id);
  if (box !== document.activeElement || box.checked !== on) box.checked = on;
}

function fill(list, items, make) {
  list.replaceChildren(...items.map((item) => {
    const li = document.createElement("li");
    make(li, item);
    return li;
  }));
}

function button(text, onClick, className) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  if (className) b.className = className;
  b.addEventListener("click", onClick);
  return b;
}

// Why the controls that type are off, or "" when they are on.
function reasonOff() {
  if (!online) return "Offline: the program cannot be reached";
  if (!lastState || !lastState.takesKeys) {
    return "Not Ready" + (lastState && lastState.advice ? ": " + lastState.advice : "");
  }
  return "";
}

function showControls() {
  const reason = reasonOff();
  for (const control of document.querySelectorAll(".needs-ready")) control.disabled = reason !== "";
  $("reason").textContent = reason;
  document.body.classList.toggle("not-ready", reason !== "");
}

function progressText(state) {
  if (state.typing) {
    return "AUTO TYPING " + state.typed + "/" + state.total + (state.inLines ? " LINES" : " CHARS") +
      (typingSources[state.typingSource] ? " from " + typingSources[state.typingSource] : "") +
      (state.replaced ? " (an earlier text was replaced)" : "");
  }
  if (state.finished) return "Done";
  if (state.stoppedOf > 0) {
    return "Stopped at " + (state.stoppedInLines ? "line " : "character ") + state.stoppedAt +
      " of " + state.stoppedOf;
  }
  return "";
}

function show(state) {
  lastState = state;
  $("title").textContent = "FM77AV Keyboard Emulator" + (state.paused ? " (PAUSED)" : "");
  const status = $("status");
  status.textContent = state.status || "STATUS";
  status.className = "status" + (state.status === "Ready" ? " good" :
                                 state.status === "Device I/O Error" ? " bad" : "");
  $("condition").textContent = state.waiting || state.condition;
  $("advice").textContent = state.advice;
  $("device").textContent = state.device ? state.device + " (port " + state.port + ")" : "-";
  $("deviceVersion").textContent = state.deviceVersion;
  $("samplerVersion").textContent = state.samplerVersion;
  for (const radio of document.querySelectorAll("input[name=mode]")) {
    radio.checked = radio.value === state.mode;
  }
  for (const radio of document.querySelectorAll("input[name=arrows]")) {
    radio.checked = radio.value === state.arrows;
  }
  $("directOptions").hidden = state.mode !== "DIRECT";
  setChecked("pause", state.paused);
  setChecked("autoStop", state.autoStop);
  setChecked("autoFire", state.autoFire);
  setChecked("lmrSpace", state.lmrSpace);
  $("kanaLock").textContent = state.kanaLock ? "LOCK ON" : "LOCK OFF";
  $("capsLock").textContent = state.capsLock ? "LOCK ON" : "LOCK OFF";

  const progress = $("progress");
  if (state.typing) {
    progress.max = Math.max(state.total, 1);
    progress.value = state.typed;
  } else if (state.finished) {
    progress.value = progress.max;
  }
  const text = progressText(state);
  $("progressText").textContent = text;
  $("typingBar").hidden = text === "";
  $("stop").disabled = !state.typing;
  if (state.noticeCount !== shownNotice) {
    shownNotice = state.noticeCount;
    showNotice(state.notice);
  }

  fill($("ports"), state.ports || [], (li, port) => {
    li.textContent = port.device + " (port " + port.number + ")" +
      (port.number === state.port ? ": connected " : " ");
    if (port.number !== state.port) {
      li.append(button("Connect", () => post("/api/port?number=" + port.number)));
    }
  });
  if (!state.ports || state.ports.length === 0) $("ports").textContent = "No ports found yet.";
  fill($("keyboards"), state.keyboards || [], (li, keyboard) => {
    li.textContent = (keyboard.name || keyboard.path) + " (" + keyboard.path + "): " +
      (keyboard.grabbed ? "grabbed, its keys reach only the FM77AV" : "not grabbed");
  });
  if (!state.keyboards || state.keyboards.length === 0) {
    $("keyboards").textContent = "No keyboard is open on the box itself.";
  }
  const consoleText = (state.console || []).join("\n");
  if ($("console").textContent !== consoleText) $("console").textContent = consoleText;

  document.body.dataset.status = state.status;
  showControls();
  if (window.onFmState) window.onFmState(state);
}

function setOnline(on) {
  online = on;
  $("offline").hidden = on;
  showControls();
}

// Whose text is being typed, as the state names it.
const typingSources = {
  panel: "the panel", web: "the web panel", socket: "a --type client", console: "--type",
};

function listen() {
  const events = new EventSource("/api/events");
  events.onopen = () => setOnline(true);
  events.onmessage = (message) => {
    setOnline(true);
    show(JSON.parse(message.data));
  };
  events.onerror = async () => {
    // Refused for its session, or only cut off? The stream does not tell: one request does.
    events.close();
    let status = 0;
    let answer = {};
    try {
      const response = await fetch("/api/state");
      status = response.status;
      answer = await response.json().catch(() => ({}));
    } catch (e) {
      status = 0;
    }
    if (status === 401 || status === 429) {
      logOut(answer);
      return;
    }
    setOnline(false);
    // The program restarted or went away: try again shortly.
    setTimeout(listen, 2000);
  };
}

function typeQuery() {
  return $("basic").checked ? "?basic=1" : "";
}

function typeBytes(body) {
  $("progress").value = 0;
  $("progress").max = 100;
  post("/api/type" + typeQuery(), body);
}

function typeTheText() {
  if ($("text").value !== "" && reasonOff() === "") {
    typeBytes(new TextEncoder().encode($("text").value));
  }
}

// The kept texts: each typed with one tap, renamed or deleted.
async function loadTexts() {
  let answer;
  try {
    const response = await fetch("/api/texts");
    if (!response.ok) return;
    answer = await response.json();
  } catch (e) {
    return;
  }
  fill($("texts"), answer.texts, (li, text) => {
    const type = button(text.name, () => {
      const basic = $("basic").checked ? "&basic=1" : "";
      post("/api/texts/type?name=" + encodeURIComponent(text.name) + basic);
    }, "needs-ready text-name");
    type.title = "Type " + text.name + " (" + text.bytes + " bytes)";
    li.append(type,
      button("Rename", async () => {
        const to = prompt("New name for " + text.name, text.name);
        if (to && to !== text.name &&
            await post("/api/texts/rename?name=" + encodeURIComponent(text.name) +
                       "&to=" + encodeURIComponent(to))) loadTexts();
      }),
      button("Delete", async () => {
        if (confirm("Delete " + text.name + "?") &&
            await post("/api/texts/delete?name=" + encodeURIComponent(text.name))) loadTexts();
      }));
  });
  if (answer.texts.length === 0) $("texts").textContent = "None kept yet.";
  showControls();
}

async function keep(name, bytes) {
  if (!name) {
    showNotice("Give the text a name to keep it under.");
    return;
  }
  if (await post("/api/texts/save?name=" + encodeURIComponent(name), bytes)) {
    showNotice("Kept " + name + ".");
    loadTexts();
  }
}

for (const radio of document.querySelectorAll("input[name=mode]")) {
  radio.addEventListener("change", () => post("/api/mode?mode=" + radio.value));
}
for (const radio of document.querySelectorAll("input[name=arrows]")) {
  radio.addEventListener("change", () => post("/api/arrows?keys=" + radio.value));
}
for (const [id, path] of [["pause", "pause"], ["autoStop", "autostop"],
                          ["autoFire", "autofire"], ["lmrSpace", "lmrspace"]]) {
  $(id).addEventListener("change", () => post("/api/" + path + "?on=" + ($(id).checked ? 1 : 0)));
}
$("secret").addEventListener("click", () => post("/api/secret"));
$("caps").addEventListener("click", () => post("/api/key?name=CAPS"));
$("kana").addEventListener("click", () => post("/api/key?name=KANA"));
$("stop").addEventListener("click", () => post("/api/stop"));
$("type").addEventListener("click", typeTheText);
$("text").addEventListener("keydown", (event) => {
  if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    typeTheText();
  }
});
$("keep").addEventListener("click", () =>
  keep($("keepName").value.trim(), new TextEncoder().encode($("text").value)));
$("file").addEventListener("change", async () => {
  const file = $("file").files[0];
  // The bytes as they are: the program reads UTF-8 or Shift-JIS as AUTO-TYPE does.
  if (file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if ($("keepUpload").checked) await keep(file.name.replace(/^[.\s]+|\s+$/g, ""), bytes);
    typeBytes(bytes);
  }
  $("file").value = "";
});

setOnline(false);
listen();
loadTexts();
