// The three procedures of the Auto dialog:
// - AutoBoxProc, the general sequence: ID check, erase, blank check, the
//   encryption table or EEPROM data, program (with the serial number),
//   verify (margin verify by the device's profile), configuration, box 1346
//   (a lock bit, the lock-bit set of family 0x26, or configuration) and the
//   three lock bits with their family rules;
// - AutoBoxConfigProc for families 0x04, 0x06 and 0x0D, whose configuration
//   is programmed after verify (the step bits mean other boxes here);
// - AutoBoxBlockProc for families 0x0A and 0x17, erased, blank-checked,
//   programmed and verified block by block while block mode is on.
//
// Choices where the program's own rules are silent or unsafe:
// - A block run stops at the first block that fails, which is the step's
//   result; a later block's success never covers it.
// - The clock mode's programming is checked wherever a Run programs it: no
//   reply, or an answer other than 0, fails the step.
// - A configuration result of 3 fails its step like any other result.
// - Family 0x1B programs one of its three lock steps; the progress and
//   success texts name them in the order they are tried (Both Lock, Soft
//   Lock, Block1 Lock).
// - For a manufacturer whose box 1346 is the configuration, the box opens
//   available and its bit is not masked, so the step it offers can run.
#pragma once

#include <cstdint>
#include <memory>

#include "programmer/ui/core/auto/auto_box.h"

namespace zolvek {

// The procedure the Auto command opens for a family.
AutoProcedure AutoProcedureFor(uint32_t family);

class AutoBoxProc final : public AutoBox {
public:
  using AutoBox::AutoBox;
  AutoProcedure Procedure() const override { return AutoProcedure::General; }

protected:
  void SetUpBoxes() override;
  void RunSteps() override;
  int SerialAdvanceBit() const override { return 5; }
  void BoxClicked(int id, bool checked) override;
  void BlockButtonClicked() override;

private:
  void LockBoxStep();
  void LockBitSteps();
};

class AutoBoxConfigProc final : public AutoBox {
public:
  using AutoBox::AutoBox;
  AutoProcedure Procedure() const override { return AutoProcedure::Config; }

protected:
  void SetUpBoxes() override;
  void RunSteps() override;
  int SerialAdvanceBit() const override { return 5; }
};

class AutoBoxBlockProc final : public AutoBox {
public:
  using AutoBox::AutoBox;
  AutoProcedure Procedure() const override { return AutoProcedure::Block; }

  // Block mode: a partial block selection is in force.
  bool BlockMode() const;

protected:
  void SetUpBoxes() override;
  void RunSteps() override;
  int SerialAdvanceBit() const override { return 5; }
  bool RefuseRun() override;
  void BlockButtonClicked() override;

private:
  void ShowBlockCaptions();
  // Runs op for each selected block from 0 to 15; the first failure ends.
  int PerBlock(const std::function<int(uint8_t blockByte)>& op);
};

std::unique_ptr<AutoBox> MakeAutoBox(AutoProcedure procedure, OperationEngine& engine, BufferTransfers& transfers,
                                     AutoBoxHost& host);

}  // namespace zolvek
