/*
 * Runs the Auto dialog for the families that AutoProcedureFor sends to Block (0x0A and 0x17),
 * either on the whole device or, in partial block mode, one block at a time. Opening gives the
 * boxes their bits, disables S/N setup and turns button 1098 into Block Setup. That button's
 * sector box changes the selected blocks and the captions. Before the steps, RefuseRun stops a
 * block-mode Run that has no usable block. RunSteps then hands each worker the block bytes from
 * PerBlock. No serial number is written by this procedure.
 */
#include "platform/messages.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ui/core/auto/auto_box_procs.h"

namespace zolvek {

namespace {

// Box i of the template gets bit i, so 1343 is bit 3, program bit 4, verify bit 5, 1342
// (configuration) bit 6, and 1346 to 1349 bits 7 to 10, which are the bits RunSteps tests.
constexpr int kBlockBits[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

constexpr const char* kEraseWarning =
    "The AUTO function is include block 0 (0000H~FFFFH)and block 1(10000H~11FFFH).\n"
    "If you performing a chip erase, that the bootloader will be erased by the operation.\n"
    "You can select the block erase for the device. ";
constexpr const char* kSerialInformation =
    "In the block 1,the memory address of chip between 1F01H ~ 1F1FH contain a string of up to 31 Bytes "
    "representing a Serial Number.\n"
    "The location 1F00H contains the length of the string(Hexadecimal), the length of the Serial Number should be "
    "stored as well.\n"
    "The SoftICE Flag located at 1F20H is used to enable SoftICE in Circuit Monitor program.If the 31-Byte Serial "
    "Number is non-00H or non-FFH,the SoftICE Flag should not be set ('0').";

void Show(const char* text, const char* caption, platform::Icon icon) {
  platform::Messages().Show({text, caption, platform::Buttons::Ok, icon});
}

}  // namespace

// Only a PartialBlockMode of exactly 1 means block mode; any other value runs on the whole device.
bool AutoBoxBlockProc::BlockMode() const { return e_.Ops().PartialBlockMode == 1; }

void AutoBoxBlockProc::SetUpBoxes() {
  using namespace autobox;
  ResetBoxes(kBlockBits);
  EnableButton(kSerialSetup, false);
  EnableButton(kBlockSetup, true, "Block Setup");
  // Without a device record the boxes stay as ResetBoxes left them, with no family rules and no
  // ticks from AutoSteps.
  if (!device_) return;
  const uint32_t family = device_->family;
  if (family == 0x17) {
    Show(kEraseWarning, "Erase Warning", platform::Icon::Warning);
    Show(kSerialInformation, "Serial Number information", platform::Icon::Information);
  }
  CheckFromSteps();
  SetCaption(kIdCheck, "ID check");
  Unavailable(kEncryption);
  Unavailable(kLockBox);
  // For family 0x17, box 1347 stands for SB. The configuration box is offered only when
  // ClockModeFlag is 1, and it is then ticked whatever AutoSteps held.
  if (family == 0x17) {
    SetCaption(kLock1, "SB");
    Unavailable(kLock2);
    Unavailable(kLock3);
    if (e_.Ops().ClockModeFlag == 1)
      SetCheck(kConfig, true);
    else
      Unavailable(kConfig);
  }
  if (BlockMode()) ShowBlockCaptions();
}

void AutoBoxBlockProc::ShowBlockCaptions() {
  using namespace autobox;
  // The blocks are SelectedBlocks & ValidBlocks, and bit 1 is tested first. Example: 0b11 gives
  // "Block1", while 0b00 leaves the captions as they were.
  const uint32_t blocks = e_.Ops().SelectedBlocks & e_.Ops().ValidBlocks;
  const char* suffix = (blocks & 2) ? "Block1" : (blocks & 1) ? "Block0" : nullptr;
  if (!suffix) return;
  SetCaption(kErase, std::string("Erase ") + suffix);
  SetCaption(kBlank, std::string("Blank check ") + suffix);
  SetCaption(kProgram, std::string("Program ") + suffix);
  SetCaption(kVerify, std::string("Verify ") + suffix);
}

void AutoBoxBlockProc::BlockButtonClicked() {
  using namespace autobox;
  if (!device_) return;
  // The mask is prepared before the modal sector box opens; the box's outcome is read back through
  // BlockMode after it returns.
  SetBlockMask(e_.Ops(), *device_);
  host_.RunSectorBox();
  if (BlockMode()) {
    if (device_->family == 0x17)
      Show("Enable double clock( EDC ) and Security bit( SB ) can only be erased by chip-erase.", "Important",
           platform::Icon::Information);
    else if (device_->family == 0x0A)
      Show("Config and lockbits can only be erased by chip-erase.", "Important", platform::Icon::Information);
    ShowBlockCaptions();
  } else {
    SetCaption(kErase, "Erase Device");
    SetCaption(kBlank, "Blank check");
    SetCaption(kProgram, "Program");
    SetCaption(kVerify, "Verify");
  }
}

bool AutoBoxBlockProc::RefuseRun() {
  // A Run is refused only in block mode when no block is both selected and valid; true shows the
  // error and stops the Run before any step.
  if (!BlockMode() || (e_.Ops().SelectedBlocks & e_.Ops().ValidBlocks) != 0) return false;
  Show("Please setup block setting.", "", platform::Icon::Error);
  return true;
}

// Calls op for each set bit from 0 to 15, passing BlockByte of that bit, and returns the first
// nonzero result. Example: with blocks 0b101 a failure at bit 0 skips bit 2. device_ must be set,
// which RunSteps checks first.
int AutoBoxBlockProc::PerBlock(const std::function<int(uint8_t blockByte)>& op) {
  const uint32_t blocks = e_.Ops().SelectedBlocks & e_.Ops().ValidBlocks;
  for (uint32_t i = 0; i < 16; ++i) {
    if (!((blocks >> i) & 1)) continue;
    if (const int result = op(BlockByte(device_->family, i)); result != 0) return result;
  }
  return 0;
}

void AutoBoxBlockProc::RunSteps() {
  if (!device_) return;
  const DeviceTypeRecord& d = *device_;
  const uint32_t family = d.family;
  const bool blocks = BlockMode();

  IdCheckStep();
  if (Selected(1) && d.eraseKind != 0)
    Step({"Erasing now...   ", "Erase OK!              ", "Erase error           ", "USER Terminated       "}, [&] {
      return blocks ? PerBlock([&](uint8_t b) { return EraseBlock(e_, &address_, b); }) : EraseDevice(e_, &address_);
    });
  if (Selected(2))
    Step({"Blank checking...        ", "Blank check OK!          ", "Error at %06lX! ", "USER Terminated          "},
         [&] {
           // Block blank checks pass no address field, so only the whole-device check draws an
           // address.
           return blocks ? PerBlock([&](uint8_t b) { return BlankCheckBlock(e_, nullptr, b); })
                         : BlankCheckDevice(e_, nullptr, &address_);
         });
  // Unlike the other procedures, no serial number is written before programming.
  if (Selected(4))
    Step({"Programming now...   ", "Program OK!            ", "Error at %06lX!    ", "USER Terminated          ", false,
          true},
         [&] {
           return blocks ? PerBlock([&](uint8_t b) { return e_.ProgramBlock(nullptr, b); })
                         : e_.ProgramDevice(nullptr, &address_);
         });
  if (Selected(5))
    Step({"Verifying now...        ", "Verify OK !              ", "Error at %06lX!", "USER Terminated         ", false,
          true},
         [&] {
           return blocks ? PerBlock([&](uint8_t b) { return VerifyBlock(e_, nullptr, b); })
                         : VerifyDevice(e_, nullptr, &address_);
         });
  if (Selected(6))
    Step({"Programming config...", "Program config OK !    ", "Program error          ", "USER Terminated        "},
         [&] {
           // The step succeeds with 0 and sends nothing for family 0x17 when ClockModeFlag is not
           // 1, and likewise for families other than 0x17 and 0x0A.
           if (family == 0x17) return e_.Ops().ClockModeFlag == 1 ? ClockMode() : 0;
           return family == 0x0A ? FamilyAConfig() : 0;
         });
  // Bit 8's texts name SB for family 0x17, to match the caption set at opening.
  const bool sb = family == 0x17;
  if (Selected(8))
    Step({sb ? "Programming SB..." : "Programming lockbit1...", sb ? "Program SB OK!   " : "Program lockbit1 OK!   ",
          "Program lockbit error  ", "USER Terminated   "},
         [&] { return ProgramLockBit1(e_); });
  if (Selected(9))
    Step({"Programming lockbit2...", "Program lockbit2 OK!   ", "Program lockbit error  ", "USER Terminated         "},
         [&] { return ProgramLockBit2(e_); });
  if (Selected(10))
    Step({"Programming lockbit3...", "Program lockbit3 OK!   ", "Program lockbit error  ", "USER Terminated         "},
         [&] { return ProgramLockBit3(e_); });
}

}  // namespace zolvek
