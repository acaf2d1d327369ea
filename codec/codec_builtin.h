// The built-in codec drivers and the sample-level codecs inside them, so
// that the driver list can install them and tests can reach the codecs.
#pragma once

#include "codec/audio_driver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

std::shared_ptr<AudioCodecDriver> MakePcmDriver();
std::shared_ptr<AudioCodecDriver> MakeG711Driver();
std::shared_ptr<AudioCodecDriver> MakeOkiDriver();
std::shared_ptr<AudioCodecDriver> MakeGsmDriver();

// G.711 companding of one 16-bit sample and back.
uint8_t LinearToALaw(int16_t sample);
int16_t ALawToLinear(uint8_t code);
uint8_t LinearToMuLaw(int16_t sample);
int16_t MuLawToLinear(uint8_t code);

// OKI (Dialogic) ADPCM: 12-bit samples, 4-bit codes, high nibble first.
struct OkiAdpcmState {
    int predictor = 0;
    int stepIndex = 0;
};
int16_t OkiDecodeNibble(OkiAdpcmState& state, unsigned nibble);
unsigned OkiEncodeSample(OkiAdpcmState& state, int16_t sample);

// Lists the formats of a grid of channels, rates and bits that match the
// caller's fields: the rate the caller names when anyRate and it is in
// range, else the standard rates; make builds one format.
void OfferFormatGrid(const WAVEFORMATEX* want, DWORD flags, const std::vector<WORD>& channels,
                     const std::vector<DWORD>& rates, bool anyRate, const std::vector<WORD>& bits,
                     const std::function<AudioFormatOffer(WORD, DWORD, WORD)>& make,
                     std::vector<AudioFormatOffer>& out);
