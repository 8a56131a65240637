#pragma once
// A model set up from the parameters of a run, as the driver hands them on.

#include <cstdint>
#include <vector>

#include "model/boolean_model.h"
#include "text/text_field.h"

namespace model_test {

inline BooleanModel BuildModel(std::int32_t law, std::int32_t modOp, const std::vector<double>& vv,
                               const std::vector<double>& mu, const std::vector<double>& sig,
                               std::int32_t N = 64) {
  BooleanModel model;
  SetupModel(model, N, 4, 0, 0, law, static_cast<std::int32_t>(vv.size()), modOp, vv, mu, sig,
             TextField("out.dat", kNameLength));
  return model;
}

}  // namespace model_test
