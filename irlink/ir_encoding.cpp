// The encoders from an FM77AV code pattern to each kind of transceiver's bytes.
#include "irlink/ir_encoding.h"

#include <cmath>
#include <utility>

#include "events/event_channel.h"
#include "irlink/link_events.h"

namespace {
constexpr double kSlotTimeUnits = 100.0;
constexpr double kCountTimeUnits = 0.17;
}  // namespace

std::vector<uint8_t> PackCode(const IrCodePattern& pattern) {
    std::vector<uint8_t> packed(4, 0);
    for (size_t i = 0; i < 30 && i < pattern.size(); ++i) {
        if (pattern[i] == '1') {
            packed[i / 8] = static_cast<uint8_t>(packed[i / 8] | (1u << (i % 8)));
        }
    }
    return packed;
}

IrCodePattern SamplerForm(const IrCodePattern& pattern) {
    IrCodePattern sampler;
    sampler.reserve(pattern.size() / 3 * 4);
    for (size_t i = 0; i + 3 <= pattern.size(); i += 3) {
        sampler.append(pattern, i, 3);
        sampler.push_back(pattern[i + 2]);
    }
    return sampler;
}

std::vector<uint8_t> BuildPulseTrain(const IrCodePattern& slots, bool verbose) {
    // Edges: the time of every change between runs, then the end time. The first run is a run
    // of "1", possibly empty.
    std::vector<double> edges;
    double t = 0.0;
    char previous = '1';
    for (char slot : slots) {
        if (slot != previous) {
            edges.push_back(t);
        }
        t += kSlotTimeUnits;
        previous = slot;
    }
    edges.push_back(t);

    // Counts: each run's length in device counts, taken from the running total so that the
    // truncation errors never add up.
    // Kept in 64 bits: a text of millions of slots must not overflow the conversion.
    std::vector<int64_t> counts;
    std::vector<bool> adjusted;
    int64_t sum = 0;
    for (double edge : edges) {
        int64_t count = static_cast<int64_t>(std::trunc(edge / kCountTimeUnits)) - sum;
        // The device reads 0x24 as a command of its own, even inside a train; one count less
        // is not noticed, and the next count makes up for it.
        const bool dollar = (count & 0xFF) == 0x24;
        if (dollar) {
            count -= 1;
        }
        counts.push_back(count);
        adjusted.push_back(dollar);
        sum += count;
    }
    // Told with the counts as they were computed, before the terminator takes the last place.
    PulseTrainBuilt workings{std::move(edges), counts, std::move(adjusted), {}, verbose};

    // The terminator stands in for the final run of "0", whose length the device never needs.
    if (counts.size() % 2 == 0) {
        counts.back() = 0xFFFF;
    } else {
        counts.push_back(0xFFFF);
    }

    std::vector<uint8_t> train;
    train.reserve(counts.size() * 2);
    for (int64_t count : counts) {
        train.push_back(static_cast<uint8_t>((count >> 8) & 0xFF));
        train.push_back(static_cast<uint8_t>(count & 0xFF));
    }
    workings.train = train;
    EmitEvent<LinkEvent>(std::move(workings));
    return train;
}

void TerminatePulseTrain(std::vector<uint8_t>& bytes) {
    if (bytes.size() % 2 != 0) {
        bytes.pop_back();
    }
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xFF && i + 2 < bytes.size()) {
            bytes.resize(i + 2);
            break;
        }
    }
    if (bytes.size() < 2 || bytes[bytes.size() - 1] != 0xFF || bytes[bytes.size() - 2] != 0xFF) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
}
