// The kernel keyboards' front end as a run puts it in place: the layout characters are made on
// (--layout, else the system's, else us; said on the console), the system's keyboards behind
// libudev and evdev, and the front end over them.
#pragma once

#include <memory>

#include "app/command_line.h"
#include "app/front_end.h"

class KeyboardEmulatorApp;

class KernelKeyboards {
  public:
    KernelKeyboards(KeyboardEmulatorApp& app, const HeadlessOptions& options);
    ~KernelKeyboards();
    KernelKeyboards(const KernelKeyboards&) = delete;
    KernelKeyboards& operator=(const KernelKeyboards&) = delete;

    FrontEnd& Keyboards();
    // Opens the keyboards (and starts following them when none are named).
    void Start();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
