// Finds a device of the catalogue by what a test needs of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "programmer/catalogue/catalogue.h"

namespace zolvek::testing {

// The first (manufacturer, type) whose record matches; fails the test when none does.
inline std::pair<uint32_t, uint32_t> PickDevice(const std::function<bool(uint32_t mfr, const DeviceTypeRecord&)>& match) {
  for (uint32_t m = 0; m < MfrTypeTable.manufacturerCount; ++m) {
    for (uint32_t t = 0; t < TypeCount(m); ++t) {
      if (match(m, *FindDeviceType(m, t))) return {m, t};
    }
  }
  ADD_FAILURE() << "no such device in the catalogue";
  return {0, 0};
}

}  // namespace zolvek::testing
