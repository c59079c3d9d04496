// A pseudo-terminal standing in for the transceiver's serial line: the code under test opens
// SlavePath() like any serial device; the test plays the device on the master side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PseudoTerminal {
  public:
    // With `raw` the line passes bytes unchanged from the start; without, it keeps the
    // kernel's defaults (echo, line editing, CR/LF translation), as a fresh device would.
    explicit PseudoTerminal(bool raw = true);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return masterFd >= 0; }
    const std::string& SlavePath() const { return slavePath; }
    // A descriptor of the slave side, for reading back the line settings the code under test
    // made (tcgetattr).
    int SlaveFd() const { return slaveFd; }

    // The device sends: writes everything to the master and waits (real time, bounded) until
    // it has reached the slave's input, so the next non-blocking read there finds it.
    bool Write(const std::vector<uint8_t>& bytes);
    bool Write(const std::string& text);
    // Writes everything to the master without waiting for it to reach the slave: for more
    // than the slave's input buffer holds at once.
    bool WriteNoWait(const std::vector<uint8_t>& bytes);
    // Waits (real time, bounded) until `bytes` written to the master have reached the slave's
    // input, or as many of them as it holds at once (the rest follow as the slave reads).
    bool WaitForSlaveInput(size_t bytes, int timeoutMs = 2000);
    // Everything that reached the master so far, after waiting (real time) until at least
    // `atLeast` bytes are there or `timeoutMs` has passed.
    std::vector<uint8_t> Read(size_t atLeast, int timeoutMs = 2000);
    // Stops the slave's output from going anywhere: writes into the line until the kernel
    // takes no more (the master side is not being read).
    void FillSlaveOutput();
    // A hang-up: closes the master (the slave side then reads EIO and hangs up).
    void CloseMaster();

  private:
    // What the slave's line discipline takes in before the rest waits in the kernel's buffers:
    // its 4096-byte input buffer less the byte it keeps free.
    static constexpr size_t kLineInputCapacity = 4095;

    int masterFd = -1;
    // Held open so the line keeps its raw settings and the master never reads EIO while the
    // code under test has the slave closed; also the way FillSlaveOutput writes.
    int slaveFd = -1;
    std::string slavePath;
};
