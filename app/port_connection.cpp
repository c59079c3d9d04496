// Finding the transceiver: connect to the highest port found and, until one reaches Ready,
// move down the list each time the device fails.
#include <algorithm>

#include "app/keyboard_emulator_app.h"
#include "serial/serial_port.h"

void KeyboardEmulatorApp::StartConnection() {
    quit = false;
    ignoreNextRelease = false;
    autoScan = true;
    foundPorts = EnumerateComPorts();
    // The scan starts at the back of the list and works towards the front; -1 stands for no port
    // at all.
    currentPort = foundPorts.empty() ? -1 : foundPorts.back();
    if (!foundPorts.empty()) {
        Connect(currentPort);
    } else {
        link.ReportDeviceNotFound();
    }
    shownPort = -1;
    shownMode = 0;
    shownState = 2147483647;
    shownCondition = 2147483647;
    shownAutoTyping = false;
    shownRomaji.clear();
}

// The old port is closed before the new one is opened, with the emulation reset in between. A
// failed open is kept in connectFailed, which ScanNextPort treats like a device error.
void KeyboardEmulatorApp::Connect(int port) {
    link.Close();
    ResetEmulation();
    connectFailed = !link.Open(port);
    if (connectFailed) {
        // Mode 4 is none of the modes 1 to 3 whose keys OnKey and UpdateKeyStates translate.
        translationMode = 4;
    }
}

void KeyboardEmulatorApp::ScanNextPort() {
    if (autoScan && (link.GetState() == LinkState::DeviceIoError || connectFailed)) {
        auto found = std::find(foundPorts.begin(), foundPorts.end(), currentPort);
        // With ports 3, 5 and 7, a failure on 7 leads to 5, then 3; failing at the first entry
        // ends the scan.
        if (foundPorts.size() < 2 || found == foundPorts.end() || found == foundPorts.begin()) {
            autoScan = false;
        } else {
            currentPort = *(found - 1);
            Connect(currentPort);
        }
    } else if (link.GetState() == LinkState::Ready) {
        autoScan = false;
    }
}

void KeyboardEmulatorApp::ChoosePort() {
    if (portButtons.size() != foundPorts.size()) {
        return;
    }
    for (size_t i = 0; i < portButtons.size(); ++i) {
        if (panel.LastClicked() == portButtons[i]) {
            autoScan = false;
            currentPort = foundPorts[i];
            Connect(currentPort);
            return;
        }
    }
}
