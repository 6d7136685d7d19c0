#pragma once
// The pet over the user's shell: the graphics probe, the pet and its session
// handler, and the overlay session that runs them.

#include <cstdint>
#include <expected>

#include "common/error.hpp"
#include "wavelorn_pet/commands/pack.hpp"
#include "wavelorn_pet/feature_set.hpp"
#include "wavelorn_pet/options.hpp"

namespace vantok::playground::wavelorn_pet {

// The child's exit code when a COMMAND ended by itself, else 0. Nothing is
// started when the probe or the glyph font fails.
std::expected<std::uint32_t, Error> run_pet_session(const Options& options, FeatureSet features, bool chinese,
                                                    Pack pack);

}  // namespace vantok::playground::wavelorn_pet
