#pragma once
// The pet's features in force: those listed (duplicates collapse; listed
// with no values, none), or all of them when the option was not given.

#include <set>

#include "wavelorn_pet/options.hpp"

namespace vantok::playground::wavelorn_pet {

using FeatureSet = std::set<PetFeature>;

inline FeatureSet all_features() {
  FeatureSet all;
  for (const auto& feature : kPetFeatures) all.insert(feature.value);
  return all;
}

inline FeatureSet feature_set(const Options& options) {
  if (options.features) return FeatureSet(options.features->begin(), options.features->end());
  return all_features();
}

}  // namespace vantok::playground::wavelorn_pet
