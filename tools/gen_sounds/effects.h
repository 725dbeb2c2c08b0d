// The fifteen sound effects, synthesised from a few oscillators, noise and envelopes.
#pragma once

#include <string>
#include <vector>

namespace gen {

constexpr int kEffectRate = 44100;

struct Effect {
  std::string file;            // the name under snd/, e.g. "seto.wav"
  std::vector<float> samples;  // mono, peak-normalised
};

std::vector<Effect> MakeEffects();

}  // namespace gen
