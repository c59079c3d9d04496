// The encoders that turn an FM77AV code pattern into the bytes each kind of transceiver takes.
// Pure: they work on their arguments alone (BuildPulseTrain tells its workings, "$" adjustments
// included, as a PulseTrainBuilt event).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A text of '1' and '0': 30 characters for a press or release pattern, 40 for its sampler form.
// The same type as the keyboard's patterns.
using IrCodePattern = std::string;

// The code device's form: character i of the pattern (i < 30) is bit i mod 8 of byte i div 8.
std::vector<uint8_t> PackCode(const IrCodePattern& pattern);
// The pulse device samples at 4/3 of the code's rate: each group of three slots becomes those
// three and a second copy of the third, so 30 slots become 40.
IrCodePattern SamplerForm(const IrCodePattern& pattern);
// The pulse device's form of a slot text: the lengths of its alternating runs (the first a run
// of '1', possibly empty) in device counts, 16 bits high byte first, ended by 0xFFFF.
std::vector<uint8_t> BuildPulseTrain(const IrCodePattern& slots, bool verbose);
// Makes a byte array end at exactly one 0xFFFF terminator.
void TerminatePulseTrain(std::vector<uint8_t>& bytes);
