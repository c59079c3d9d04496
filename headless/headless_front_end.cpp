/*
 * Feeds key events from the system's keyboards to the emulator and shows the lock and link state
 * on their lights. Keyboards come either from a fixed list of paths, tried again on a timer, or
 * from the platform's listing and its reports of changes. OpenKeyboardAt and Lose keep the open
 * list and the key handler's own record of keyboards in step, by id. Start fills the list; after
 * that TakeInput reads events, Show updates the lights and sets the next due time, and
 * AddWaitSources names the handles whose readiness TakeInput asks about.
 */
#include "headless_front_end.h"

#include <algorithm>
#include <utility>

#include "clock/clock.h"
#include "headless/headless_events.h"
#include "irlink/ir_link.h"

HeadlessFrontEnd::HeadlessFrontEnd(KeyboardEmulatorApp& application, KeyboardPlatform& system,
                                   const XkbLayout& layout, HeadlessOptions chosen)
    : app(application), platform(system), options(std::move(chosen)), keys(application, layout) {
    keys.grabbed = options.grab;
    keys.onGrabChord = [this](bool on) {
        for (auto& keyboard : keyboards) {
            Grab(*keyboard, on);
        }
    };
    // Each connection starts the emulation afresh: back to the mode asked for at start.
    appEvents = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (std::holds_alternative<AppEvents::EmulationReset>(event)) {
            app.Translator().SetMode(options.mode);
            keys.zxcSpaces = false;
        } else if (std::holds_alternative<AppEvents::LostDevice>(event)) {
            // Stays set through every other event, an emulation reset included, until the link
            // reports ready or the device back; Light puts it before the link's own state.
            deviceLost = true;
        } else if (std::holds_alternative<AppEvents::ReadyOnPort>(event) ||
                   std::holds_alternative<AppEvents::DeviceBack>(event)) {
            deviceLost = false;
        }
    });
    app.Translator().SetMode(options.mode);
}

// Each grab is given up while its descriptor is still open. This includes keyboards whose grab is
// still pending, and a failure goes unreported.
HeadlessFrontEnd::~HeadlessFrontEnd() {
    for (auto& keyboard : keyboards) {
        if (keys.grabbed) {
            std::string reason;
            platform.Grab(keyboard->fd, false, reason);
        }
        platform.Close(keyboard->fd);
    }
}

// Named paths and following changes are alternatives: with names given, the monitor is not started
// and the system's keyboards are not listed.
void HeadlessFrontEnd::Start() {
    if (!options.keyboards.empty()) {
        for (const std::string& path : options.keyboards) {
            named.push_back(NamedKeyboard{path});
        }
        RetryNamed();
        return;
    }
    // Started before the listing, so a keyboard plugged in between the two is not missed; if both
    // report it, TakeKeyboardChanges drops the second by its path.
    if (!platform.StartMonitor()) {
        EmitEvent<HeadlessEvent>(HeadlessEvents::HotplugNotFollowed{});
    }
    for (const KeyboardDevice& device : platform.ListKeyboards()) {
        OpenKeyboardAt(device.path, true);
    }
    if (keyboards.empty()) {
        EmitEvent<HeadlessEvent>(HeadlessEvents::NoKeyboardYet{});
    }
}

bool HeadlessFrontEnd::OpenKeyboardAt(const std::string& path, bool sayFailure) {
    const OpenedKeyboard opened = platform.Open(path);
    if (opened.fd < 0) {
        if (sayFailure) {
            EmitEvent<HeadlessEvent>(HeadlessEvents::KeyboardNotOpened{path, opened.reason});
        }
        return false;
    }
    auto keyboard = std::make_unique<OpenKeyboard>();
    // Ids count up and are not reused, whereas the system may give a closed descriptor's number to
    // the next keyboard opened.
    keyboard->id = nextId++;
    keyboard->path = path;
    keyboard->fd = opened.fd;
    keys.AddKeyboard(keyboard->id);
    EmitEvent<HeadlessEvent>(HeadlessEvents::KeyboardOpened{path, opened.name});
    if (keys.grabbed) {
        Grab(*keyboard, true);
    }
    keyboards.push_back(std::move(keyboard));
    return true;
}

void HeadlessFrontEnd::Grab(OpenKeyboard& keyboard, bool on) {
    std::string reason;
    // Each request replaces the one still waiting, so turning the grab off also cancels a pending
    // grab.
    keyboard.grabPending = false;
    switch (platform.Grab(keyboard.fd, on, reason)) {
        case GrabResult::Done:
            break;
        case GrabResult::NotYet:
            // A key is down: grabbed once it is up, so that the console sees it come up.
            keyboard.grabPending = true;
            break;
        case GrabResult::Failed:
            EmitEvent<HeadlessEvent>(HeadlessEvents::KeyboardNotGrabbed{keyboard.path, reason});
            break;
    }
}

// Erasing destroys the list's entry, so a reference to it held by the caller is dead on return,
// and later keyboards move down one index. A non-null refusal means the records were unreadable,
// not that the device went away.
void HeadlessFrontEnd::Lose(size_t index, const std::string* refusal) {
    // Moved out first, so that the id, descriptor and path outlive the erase and can still be used
    // below.
    const std::unique_ptr<OpenKeyboard> keyboard = std::move(keyboards[index]);
    keyboards.erase(keyboards.begin() + static_cast<std::ptrdiff_t>(index));
    keys.RemoveKeyboard(keyboard->id);
    platform.Close(keyboard->fd);
    if (refusal != nullptr) {
        EmitEvent<HeadlessEvent>(HeadlessEvents::KeyboardRefused{keyboard->path, *refusal});
    } else {
        EmitEvent<HeadlessEvent>(HeadlessEvents::KeyboardLost{keyboard->path});
    }
    for (NamedKeyboard& name : named) {
        if (name.path == keyboard->path) {
            // Opened again, the same writer would send the same again.
            name.refused = refusal != nullptr;
            name.open = false;
            name.failureSaid = false;
            name.retryTime = TwNow() + kReopenMs * kTwTicksPerMs;
        }
    }
}

// Reached from Start and from every TakeInput; the retry time limits how often a missing path is
// really tried. A refused path is skipped for good.
void HeadlessFrontEnd::RetryNamed() {
    const int64_t now = TwNow();
    for (NamedKeyboard& name : named) {
        if (name.open || name.refused || now < name.retryTime) {
            continue;
        }
        // Said once each time it is missing, not at every try.
        name.open = OpenKeyboardAt(name.path, !name.failureSaid);
        name.failureSaid = !name.open;
        if (!name.open) {
            name.retryTime = now + kReopenMs * kTwTicksPerMs;
        }
    }
}

void HeadlessFrontEnd::TakeInput(KeyboardEmulatorApp& application) {
    // Only the sources the loop's wait found ready: a read on the chance of input would come
    // before the write of a key another keyboard gave in the same turn.
    const int monitor = platform.MonitorHandle();
    // With no monitor handle there is no readiness to ask about, so changes are asked for on every
    // turn.
    if (monitor < 0 || SourceReady(monitor)) {
        TakeKeyboardChanges();
    }
    RetryNamed();

    bool delivered = false;
    for (size_t i = 0; i < keyboards.size();) {
        OpenKeyboard& keyboard = *keyboards[i];
        if (!SourceReady(keyboard.fd)) {
            ++i;
            continue;
        }
        // The buffer is shared by all keyboards and the reader appends to it. Emptied here, it
        // also comes back empty from a refused read, so nothing of that read reaches the keys.
        events.clear();
        std::string refusal;
        // Read polls first, because a FIFO without a writer would otherwise look ended; that poll
        // is needless when the loop has already found the descriptor ready.
        const EvdevReader::Status status =
            ReadinessKnown() ? keyboard.reader.ReadReady(keyboard.fd, events, &refusal)
                             : keyboard.reader.Read(keyboard.fd, events, &refusal);
        bool keyEvents = false;
        for (const InputEvent& event : events) {
            keys.OnEvent(keyboard.id, event);
            if (event.type == kInputKeyEvent) {
                // Each key on the wire before the next record is handled (a release read in
                // the same batch waits its turn in the queue anyway) or the next keyboard read.
                application.SendKeysDue();
                keyEvents = true;
            }
        }
        delivered = delivered || keyEvents;
        // Checked after the events are handled, so keys read just before the end of input still
        // count.
        if (status != EvdevReader::Status::Open) {
            Lose(i, status == EvdevReader::Status::Refused ? &refusal : nullptr);
            delivered = true;
            // The index stays: with keyboards 0, 1 and 2, losing 1 puts the old 2 at index 1, to
            // be read next.
            continue;
        }
        // Retries a grab put off by a held key, once this keyboard's last key is up and provided
        // grabbing is still wanted.
        if (keyboard.grabPending && keys.grabbed && !keys.AnyKeyDown(keyboard.id)) {
            Grab(keyboard, true);
        }
        ++i;
    }
    // Runs only on a turn with no key event and no keyboard lost while reading; events of other
    // types do not hold it back.
    if (!delivered) {
        keys.IdleTurn();
    }
}

void HeadlessFrontEnd::TakeKeyboardChanges() {
    for (const KeyboardChange& change : platform.ReadChanges()) {
        const auto open = std::find_if(keyboards.begin(), keyboards.end(),
                                       [&](const auto& k) { return k->path == change.path; });
        if (change.added && open == keyboards.end()) {
            OpenKeyboardAt(change.path, true);
        } else if (!change.added && open != keyboards.end()) {
            Lose(static_cast<size_t>(open - keyboards.begin()));
        }
    }
}

LinkLight HeadlessFrontEnd::Light() const {
    if (deviceLost) {
        return LinkLight::Lost;
    }
    return LinkTakesKeys(app.Link().GetState()) ? LinkLight::Ready : LinkLight::Connecting;
}

KeyboardLeds HeadlessFrontEnd::Leds() const {
    return DecideLeds(app.Scheduler().CapsLockOn(), app.Scheduler().KanaLockOn(), Light(), TwNow());
}

void HeadlessFrontEnd::Show(KeyboardEmulatorApp&) {
    const KeyboardLeds leds = Leds();
    for (auto& keyboard : keyboards) {
        // Written only on a difference from what this keyboard last showed, so an unchanged state
        // costs no device writes.
        if (keyboard->lit != leds) {
            platform.WriteLeds(keyboard->fd, leds);
            keyboard->lit = leds;
        }
    }
    due.SetAt(NextDueTime());
}

// Zero stands for no due time, both in what is compared and in the result: times 0, 500 and 300
// give 300. Refused names are left out, as they would wake the loop for nothing.
int64_t HeadlessFrontEnd::NextDueTime() const {
    int64_t earliest = 0;
    const auto earlier = [&earliest](int64_t time) {
        if (time != 0 && (earliest == 0 || time < earliest)) {
            earliest = time;
        }
    };
    for (const NamedKeyboard& name : named) {
        if (!name.open && !name.refused) {
            earlier(name.retryTime);
        }
    }
    if (!keyboards.empty()) {
        earlier(NextLedChange(Light(), TwNow()));
    }
    return earliest;
}

void HeadlessFrontEnd::AddWaitSources(std::vector<FrontEndWaitSource>& sources) const {
    for (const auto& keyboard : keyboards) {
        sources.push_back(FrontEndWaitSource{keyboard->fd, true, false});
    }
    if (const int monitor = platform.MonitorHandle(); monitor >= 0) {
        sources.push_back(FrontEndWaitSource{monitor, true, false});
    }
}
