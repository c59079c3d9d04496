// --type's preparation of a large text: the real program reads, decodes, normalises and makes
// ready a 16 MiB file (and ends, as no device is there to type into), its peak memory and its
// time set against the file's size and against iconv(1) decoding the same file to UTF-32, the
// least a program that decodes it must do. Two texts: a BASIC listing in UTF-8, and Japanese
// (kana and kanji) in Shift-JIS.
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"

extern char** environ;

namespace {

constexpr size_t kTextBytes = 16 * 1024 * 1024;
constexpr double kMemoryBudget = 4.0;  // peak resident memory / the file's size
constexpr double kTimeBudget = 3.0;    // the program's time / iconv's
constexpr int kRuns = 3;

struct RunFigures {
    bool ran = false;
    double ms = 0;
    double peakBytes = 0;
};

// Runs `argv` with its output thrown away; its wall time and its peak resident memory.
RunFigures RunMeasured(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    RunFigures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return figures;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return figures;
    }
    figures.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    figures.ran = WIFEXITED(status);
    return figures;
}

// The median time and the highest peak of kRuns runs.
RunFigures RunRepeated(const std::vector<std::string>& argv) {
    std::vector<double> times;
    RunFigures worst;
    for (int i = 0; i < kRuns; ++i) {
        const RunFigures run = RunMeasured(argv);
        if (!run.ran) {
            return run;
        }
        times.push_back(run.ms);
        worst.peakBytes = std::max(worst.peakBytes, run.peakBytes);
    }
    std::sort(times.begin(), times.end());
    worst.ms = times[times.size() / 2];
    worst.ran = true;
    return worst;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string Listing() {
    std::string text;
    text.reserve(kTextBytes);
    for (int line = 10; text.size() < kTextBytes; line += 10) {
        text += std::to_string(line) + " PRINT \"HELLO, FM77AV\";:FOR I=1 TO 10:NEXT I\r\n";
    }
    text.resize(kTextBytes);
    return text;
}

// Japanese prose in Shift-JIS, made with iconv from UTF-8 (the bench keeps no table of it).
std::string JapaneseInShiftJis() {
    const std::string line = "あいうえお、カキクケコ。漢字と仮名の文章です。ﾊﾝｶｸもあります。\n";
    std::string utf8;
    while (utf8.size() < kTextBytes * 3 / 2) {
        utf8 += line;
    }
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return "";
    }
    std::string out(utf8.size(), '\0');
    char* in = utf8.data();
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    out.resize(std::min(out.size(), kTextBytes));
    // Cut at a line end, so that no character is split.
    out.resize(out.rfind('\n') + 1);
    return out;
}

bool BenchOne(const std::string& emulator, const std::string& name, const std::string& path,
              const std::string& encoding, size_t bytes) {
    const RunFigures program =
        RunRepeated({emulator, "--type", path, "/dev/fm77av-bench-no-such-device"});
    const RunFigures iconv =
        RunRepeated({"/usr/bin/iconv", "-f", encoding, "-t", "UTF-32LE", path, "-o", "/dev/null"});
    if (!program.ran || !iconv.ran) {
        std::printf("  %s: a run failed\n", name.c_str());
        return false;
    }
    const double size = static_cast<double>(bytes);
    std::printf(
        "  %s, %.1f MiB: the program %.0f ms, peak %.1f MiB; iconv %.0f ms, peak %.1f MiB\n",
        name.c_str(), size / 1048576.0, program.ms, program.peakBytes / 1048576.0, iconv.ms,
        iconv.peakBytes / 1048576.0);
    const bool memory =
        Verdict("peak memory / file size", program.peakBytes / size, true, kMemoryBudget, "");
    const bool time = Verdict("time / iconv's", program.ms / iconv.ms, true, kTimeBudget, "");
    return memory && time;
}

}  // namespace

bool BenchPrepare(const std::string& emulator) {
    std::printf("\n--type preparing a 16 MiB text, median of %d runs (peak: the highest)\n", kRuns);
    char directory[] = "/tmp/fm77av-bench-prepare-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        std::printf("  no scratch directory\n");
        return false;
    }
    const std::string listingPath = std::string(directory) + "/listing.bas";
    const std::string kanaPath = std::string(directory) + "/japanese.txt";
    // Made and written by a child of its own: a child started by posix_spawn counts the
    // bench's own peak memory in its peak.
    size_t listingBytes = 0;
    size_t japaneseBytes = 0;
    bool written = false;
    if (const pid_t maker = fork(); maker == 0) {
        const std::string listing = Listing();
        const std::string japanese = JapaneseInShiftJis();
        _exit(!japanese.empty() && WriteFile(listingPath, listing) && WriteFile(kanaPath, japanese)
                  ? 0
                  : 1);
    } else if (maker > 0) {
        int status = 0;
        written =
            waitpid(maker, &status, 0) == maker && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        FILE* listing = std::fopen(listingPath.c_str(), "rb");
        FILE* japanese = std::fopen(kanaPath.c_str(), "rb");
        if (listing != nullptr && japanese != nullptr) {
            std::fseek(listing, 0, SEEK_END);
            std::fseek(japanese, 0, SEEK_END);
            listingBytes = static_cast<size_t>(std::ftell(listing));
            japaneseBytes = static_cast<size_t>(std::ftell(japanese));
        }
        for (FILE* file : {listing, japanese}) {
            if (file != nullptr) {
                std::fclose(file);
            }
        }
    }
    bool met = false;
    if (!written) {
        std::printf("  the texts could not be written\n");
    } else {
        met = BenchOne(emulator, "BASIC listing, UTF-8", listingPath, "UTF-8", listingBytes);
        met = BenchOne(emulator, "Japanese, Shift-JIS", kanaPath, "CP932", japaneseBytes) && met;
    }
    std::remove(listingPath.c_str());
    std::remove(kanaPath.c_str());
    rmdir(directory);
    return met;
}
