// The error address of a programming run from the SRAM card, for a device
// larger than the internal buffer: a scripted programmer that reports the
// failing address with register 24 filled, or with only its low 16 bits.
#include <gtest/gtest.h>

#include "platform/fake_key_state.h"
#include "programmer/link/progress.h"
#include "programmer/ops/operation_engine.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

constexpr uint32_t kW77E532Mfr = 9, kW77E532Type = 25;  // 0x21000 bytes, bufferKind 0

struct Case {
  const char* what;
  uint32_t start, end;
  uint32_t goodPages;  // pages acknowledged before the failure
  bool pageFails;  // the next page fails; else the final status does
  uint8_t r24;
  uint16_t low;  // registers 10 and 11
  uint32_t shown;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const Case kCases[] = {
    {"register 24 filled", 0, 0x20FFF, 0x150, true, 0x01, 0x5023, 0x15023},
    {"register 24 left 0", 0, 0x20FFF, 0x150, true, 0x00, 0x5023, 0x15023},
    {"zone from 0xC000, register 24 left 0", 0xC000, 0x20FFF, 0x140, true, 0x00, 0x0023, 0x20023},
    {"zone from 0xC000, register 24 filled", 0xC000, 0x20FFF, 0x140, true, 0x02, 0x0023, 0x20023},
    {"final status after every page", 0, 0x20FFF, 0x210, false, 0x00, 0x0FF0, 0x20FF0},
    {"below 64 KB", 0, 0x20FFF, 0x12, true, 0x00, 0x1234, 0x01234},
};

class CardErrorAddress : public LinkFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(CardErrorAddress, TheAddressAbove64KIsRightWithOrWithoutRegister24) {
  {
    const Case& c = GetParam();
    Use(kLinkCom);
    state_.NoDriver = 0;
    state_.OpCodeOffset = 0;
    OpsState ops;
    ops.SelectedMfr = kW77E532Mfr;
    ops.SelectedType[kW77E532Mfr] = kW77E532Type;
    ops.CurFamily = static_cast<uint32_t>(ops.CurrentDevice()->family);
    ops.CurDriverId = ops.CurrentDevice()->driverId;
    ops.BufferKind = {1, 0};
    ops.BufferSizeKB = 2048;
    ops.BufferSizeBytes = 2048 * 1024;
    ops.DeviceStart = ops.BufferStart = c.start;
    ops.DeviceEnd = ops.BufferEnd = c.end;
    Progress progress(state_);
    platform::FakeKeyState keys;
    OperationEngine engine(*commands_, ops, progress, keys);

    dev_.Command('B').Reply({1}).Command('P', {'P'});
    for (uint32_t i = 0; i < c.goodPages; ++i) dev_.Expect({0}).Reply({0});
    if (c.pageFails) dev_.Expect({0}).Reply({1});
    dev_.Reply({1});  // final status
    dev_.Command('I', {10}).Reply({static_cast<uint8_t>(c.low)});
    dev_.Command('I', {11}).Reply({static_cast<uint8_t>(c.low >> 8)});
    dev_.Command('I', {24}).Reply({c.r24});

    EXPECT_EQ(engine.ProgramDevice(nullptr, nullptr), 1);
    ExpectScriptDone();
    EXPECT_EQ(state_.ErrorAddress, c.shown);
    EXPECT_EQ(
        FormatOperationError(state_.LinkStatus, state_.ErrorAddress).substr(0, 17), "Error at " + [&] {
          char t[8];
          std::snprintf(t, sizeof t, "%06X", c.shown);
          return std::string(t);
        }() + " !");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CardErrorAddress, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace zolvek::testing
