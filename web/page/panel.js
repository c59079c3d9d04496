// The web panel: the state comes as a stream of server-sent events; each control posts the
// panel's command. The page's own origin is sent with every change, and the login cookie goes
// along by itself.
"use strict";

const $ = (id) => document.getElementById(id);
let shownNotice = -1;

async function post(path, body) {
  try {
    const response = await fetch(path, { method: "POST", body: body ?? null });
    if (!response.ok) {
      const answer = await response.json().catch(() => ({}));
      showNotice(answer.error || "Refused (" + response.status + ")");
    }
  } catch (e) {
    showNotice("The program cannot be reached.");
  }
}

function showNotice(text) {
  $("notice").textContent = text;
}

function setChecked(id, on) {
  const box = $(id);
  if (box !== document.activeElement || box.checked !== on) box.checked = on;
}

function show(state) {
  $("title").textContent = "FM77AV Keyboard Emulator" + (state.paused ? " (PAUSED)" : "");
  const status = $("status");
  status.textContent = state.status || "STATUS";
  status.className = "status" + (state.status === "Ready" ? " good" :
                                 state.status === "Device I/O Error" ? " bad" : "");
  $("condition").textContent = state.waiting || state.condition;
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
    $("progressText").textContent = "AUTO TYPING " + state.typed + "/" + state.total +
      (state.inLines ? " LINES" : " CHARS");
  } else if (state.finished) {
    progress.value = progress.max;
    $("progressText").textContent = "Done";
  } else {
    $("progressText").textContent = "";
  }
  $("stop").disabled = !state.typing;
  if (state.noticeCount !== shownNotice) {
    shownNotice = state.noticeCount;
    showNotice(state.notice);
  }
  document.body.dataset.status = state.status;
}

function listen() {
  const events = new EventSource("/api/events");
  events.onopen = () => { $("offline").hidden = true; };
  events.onmessage = (message) => {
    $("offline").hidden = true;
    show(JSON.parse(message.data));
  };
  events.onerror = () => {
    $("offline").hidden = false;
    if (events.readyState === EventSource.CLOSED) {
      // Refused outright (the program restarted with the page open): try again shortly.
      setTimeout(listen, 2000);
    }
  };
}

function typeBytes(body) {
  const basic = $("basic").checked ? "?basic=1" : "";
  $("progress").value = 0;
  $("progress").max = 100;
  post("/api/type" + basic, body);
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
$("type").addEventListener("click", () => {
  if ($("text").value !== "") typeBytes(new TextEncoder().encode($("text").value));
});
$("file").addEventListener("change", async () => {
  const file = $("file").files[0];
  // The bytes as they are: the program reads UTF-8 or Shift-JIS as AUTO-TYPE does.
  if (file) typeBytes(new Uint8Array(await file.arrayBuffer()));
  $("file").value = "";
});

listen();
