/*
 * Gives the block-setup labels and the erase runs. BlockLabelsFor maps a device's eraseKind (for
 * kinds 3 and 9 also its size) to box labels. SectorBox uses those labels to enable its boxes,
 * takes its ticks from SelectedBlocks, and on OK writes SelectedBlocks and PartialBlockMode back
 * to OpsState. BlockEraseDialog::DoRun then reads those two fields to choose between EraseBlocks
 * and EraseWholeChip. Both whole-device erase paths set the range registers to the device size
 * first and restore the target zone afterwards, whether or not the erase ran.
 */
#include "programmer/ui/core/operations/erase_dialogs.h"

#include <cstring>

#include "platform/messages.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_operations.h"

namespace zolvek {

namespace {

bool IsWinbond(uint32_t mfr) {
  // A null manufacturer name counts as not Winbond.
  const char* name = ManufacturerName(mfr);
  return name && std::strcmp(name, "WINBOND") == 0;
}

std::vector<std::string> Kb4Labels(int count) {
  static const char* const kLabels[] = {"Block0 (0000-0FFF)", "Block1 (1000-1FFF)", "Block2 (2000-2FFF)",
                                        "Block3 (3000-3FFF)", "Block4 (4000-4FFF)", "Block5 (5000-5FFF)",
                                        "Block6 (6000-6FFF)", "Block7 (7000-7FFF)"};
  // Returns the first count labels, one per 4 KB block; count may not exceed the eight entries,
  // and callers pass 2, 4 or 8.
  return {kLabels, kLabels + count};
}

}  // namespace

// Kinds with no case, such as 0 and 1, give an empty list with allEnabled false, so every
// SECTORBOX box is disabled. Kinds 3 and 9 with an unlisted size give an empty list with
// allEnabled true, so all sixteen boxes are enabled but unlabelled.
BlockLabels BlockLabelsFor(uint32_t eraseKind, uint32_t size) {
  switch (eraseKind) {
    case 2:
      return {{"Block0 (0000-3FFF)", "Block1 (4000-7FFF)", "Block2 (8000-BFFF)", "Block3 (C000-DFFF)",
               "Block4 (E000-FBFF)"}};
    case 3:
      switch (size) {
        case 0x1000: return {{"Block0 (0000-0FFF)"}};
        case 0x2000: return {{"Block0 (0000-1FFF)"}};
        case 0x4000: return {{"Block0 (0000-1FFF)", "Block1 (2000-3FFF)"}};
        case 0x8000: return {{"Block0 (0000-1FFF)", "Block1 (2000-3FFF)", "Block2 (4000-7FFF)"}};
        case 0x10000:
          return {{"Block0 (0000-1FFF)", "Block1 (2000-3FFF)", "Block2 (4000-7FFF)", "Block3 (8000-BFFF)",
                   "Block4 (C000-FFFF)"}};
        default: return {{}, true};
      }
    case 4: return {{"Block0 (0000-3FFF)", "Block1 (F000-FFFF)"}};
    case 5: return {{"Block0 (0000-7FFF)", "Block1 (F000-FFFF)"}};
    case 6: return {{"Block0 (0000-FFFF)", "Block1 (10000-11FFF)"}};
    case 7: return {{"Block0 (0000-7FFF)", "Block1 (E000-FFFF)"}};
    case 8:
      return {{"Block0 (0000-1FFF)", "Block1 (2000-3FFF)", "Block2 (4000-5FFF)", "Block3 (6000-7FFF)",
               "Block4 (8000-9FFF)", "Block5 (A000-BFFF)", "Block6 (C000-DFFF)", "Block7 (E000-FFFF)",
               "Block8 (10000-11FFF)", "Block9 (12000-13FFF)", "Block10 (14000-15FFF)", "Block11 (16000-17FFF)"}};
    case 9:
      switch (size) {
        case 0x2000: return {Kb4Labels(2)};
        case 0x4000: return {Kb4Labels(4)};
        case 0x8000: return {Kb4Labels(8)};
        case 0x10000: {
          std::vector<std::string> labels = Kb4Labels(8);
          for (const char* l : {"Block8 (8000-BFFF)", "Block9 (9000-9FFF)", "Block10 (A000-AFFF)",
                                "Block11 (B000-BFFF)", "Block12 (C000-CFFF)", "Block13 (D000-DFFF)",
                                "Block14 (E000-EFFF)", "Block15 (F000-FFFF)"})
            labels.emplace_back(l);
          // Here all sixteen boxes are labelled, and allEnabled is set as well.
          return {labels, true};
        }
        default: return {{}, true};
      }
    case 10: return {{"Block0 (0000-3FFF)", "Block1 (4000-7FFF)", "Block2 (8000-BFFF)", "Block3 (C000-FFFF)"}};
    case 11: return {{"Block0 (UserROM+XAF)", "Block1 (EEPROM)"}};
    case 12: return {{"Block0 (Code memory)", "Block1 (Data memory)", "Block2 (User Row)"}};
    default: return {};
  }
}

// --- The simple erase ---

void EraseDialog::DoRun() {
  const DeviceTypeRecord* device = Device();
  // Because of the short-circuit, Winbond parts and family 0x15 skip the ID check entirely, so no
  // ID error message is drawn for them.
  if (!IsWinbond(Ops().SelectedMfr) && Ops().CurFamily != 0x15 && IdCheckFails(0, "ID code error !")) return;
  message_.Draw(0, Blanks(20));
  counter_.Draw(0, "Erasing now...          ");
  // Starting at 1 means a missing device record, or range registers that could not be set, count
  // as an erase failure.
  int result = 1;
  if (device && Cmd().SetWholeDeviceRange(device->size) == 0) result = EraseDevice(e_, &counter_);
  // The zone is restored on every path, including failure, so later operations do not run on the
  // whole-device range.
  Cmd().RestoreDeviceRange(TargetZoneOf(Ops()));
  if (result != 0) {
    Fail(0, "Error !                ");
    return;
  }
  message_.Draw(0, "Erased !               ");
  e_.Prog().BeepOk();
  Cmd().EndOperation();
}

// --- The block erase ---

void BlockEraseDialog::Open() {
  // The family 0x17 warning is shown before the block masks are set and before the window opens.
  if (Ops().CurFamily == 0x17)
    platform::Messages().Show({"If you performing a chip erase, that the bootloader will be erased by the operation.\n"
                               "You can select the block erase for the device. ",
                               "Erase Warning", platform::Buttons::Ok, platform::Icon::Warning});
  // Block masks are set only when a device record exists.
  if (const DeviceTypeRecord* device = Device()) SetBlockMask(Ops(), *device);
  OperationDialog::Open();
}

void BlockEraseDialog::DoRun() {
  message_.Draw(0, Blanks(21));
  counter_.Draw(0, Blanks(21));
  // Partial mode with no block selected stops with a box before the ID check and before any erase.
  if (Ops().PartialBlockMode == 1 && Ops().SelectedBlocks == 0) {
    platform::Messages().Show({"Please setup block setting.", "", platform::Buttons::Ok, platform::Icon::Error});
    return;
  }
  if (IdCheckFails(0, "ID code error !")) return;
  if (Ops().PartialBlockMode == 1)
    EraseBlocks();
  else
    EraseWholeChip();
}

void BlockEraseDialog::EraseWholeChip() {
  const uint32_t family = Ops().CurFamily;
  bool initial = false;
  // Only families 0x02 and 0x03 are asked. For all others, initial stays false and the whole chip
  // is erased through EraseBlock with kEraseWholeChip.
  if (family == 0x02 || family == 0x03)
    initial = platform::Messages().Show({"Press YES to initial the chip\n\nPress NO to erase the chip\n", "Initialize",
                                         platform::Buttons::YesNo, platform::Icon::Information}) ==
              platform::Answer::Yes;
  // An ESC that answered the box is not meant for the erase.
  e_.Keys().Clear(platform::Key::Escape);
  int result = 1;
  if (initial) {
    counter_.Draw(0, "Initial erasing now...");
    const DeviceTypeRecord* device = Device();
    if (device && Cmd().SetWholeDeviceRange(device->size) == 0) result = EraseDevice(e_, &counter_);
    Cmd().RestoreDeviceRange(TargetZoneOf(Ops()));
  } else {
    counter_.Draw(0, "Chip erasing now...    ");
    result = EraseBlock(e_, &counter_, kEraseWholeChip);
  }
  if (result != 0) {
    Fail(0, "Error !    ");
    return;
  }
  message_.Draw(0, "Erased !            ");
  DefaultBeep();
  Cmd().EndOperation();
}

void BlockEraseDialog::EraseBlocks() {
  std::string failed;
  bool aborted = false;
  // Walks the sixteen bits of SelectedBlocks. ESC is checked before each selected block, so a
  // block already sent is finished first. For example, SelectedBlocks 0x0012 erases blocks 1 and
  // 4; if both fail, failed becomes "1,4".
  for (uint32_t i = 0; i < 16; ++i) {
    if (!(Ops().SelectedBlocks & (1u << i))) continue;
    if (EscPressed()) {
      aborted = true;
      break;
    }
    counter_.Draw(0, "Erasing Block" + std::to_string(i) + " now... ");
    if (EraseBlock(e_, &counter_, BlockByte(Ops().CurFamily, i)) != 0) {
      Fail(0, "Error !             ");
      failed += (failed.empty() ? "" : ",") + std::to_string(i);
      // A failed block does not stop the loop, so the remaining selected blocks are still tried.
      continue;
    }
    message_.Draw(0, "Block" + std::to_string(i) + " erased");
  }
  // An abort takes precedence: any earlier failures are not listed, and no pass beep is given.
  if (aborted) {
    Fail(0, "USER Terminated     ");
    return;
  }
  if (!failed.empty()) {
    FailureColour();
    message_.Draw(0, "Error at Block" + failed + " !   ");
    return;
  }
  DefaultBeep();
  Cmd().EndOperation();
}

// --- SECTORBOX ---

SectorBox::SectorBox(OpsState& ops) : ops_(ops) {
  // With no device record, the labels are empty and every box is disabled, but the ticks are still
  // taken from SelectedBlocks.
  const DeviceTypeRecord* device = ops_.CurrentDevice();
  const BlockLabels labels = device ? BlockLabelsFor(device->eraseKind, device->size) : BlockLabels{};
  for (int i = 0; i < kBoxes; ++i) {
    Box& box = boxes_[static_cast<std::size_t>(i)];
    const bool labelled = static_cast<std::size_t>(i) < labels.labels.size();
    box.label = labelled ? labels.labels[static_cast<std::size_t>(i)] : "";
    // A box is enabled when it has a label or when the erase kind enables all boxes.
    box.enabled = labelled || labels.allEnabled;
    box.ticked = (ops_.SelectedBlocks >> i) & 1;
  }
}

void SectorBox::SetTicked(int box, bool ticked) {
  // Indices outside 0 to 15 are ignored.
  if (box < 0 || box >= kBoxes) return;
  boxes_[static_cast<std::size_t>(box)].ticked = ticked;
}

bool SectorBox::Ok() {
  // Box i becomes bit i; for example, boxes 0 and 2 ticked give 0x0005.
  uint16_t selected = 0;
  for (int i = 0; i < kBoxes; ++i)
    if (boxes_[static_cast<std::size_t>(i)].ticked) selected |= static_cast<uint16_t>(1u << i);
  if (selected == 0) {
    platform::Messages().Show(
        {"Please setting block selection.", "Important", platform::Buttons::Ok, platform::Icon::Information});
    return false;
  }
  ops_.SelectedBlocks = selected;
  // The selection counts as partial unless it equals ValidBlocks exactly; for example, ValidBlocks
  // 0x001F with 0x001F selected gives mode 0, a whole-chip erase.
  ops_.PartialBlockMode = selected != ops_.ValidBlocks ? 1 : 0;
  return true;
}

}  // namespace zolvek
