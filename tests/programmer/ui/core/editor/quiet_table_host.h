// The encryption table window's host when a test looks only at the table's
// commands: it moves nothing, asks nothing and answers no file name.
#pragma once

#include <optional>
#include <string>

#include "programmer/ui/core/editor/encr_table.h"

namespace zolvek::testing {

class QuietTableHost final : public EncrTableHost {
public:
  void EnableEncryptionCommand(bool) override {}
  void EnableMainWindow(bool) override {}
  void EnableProgramItem(bool) override {}
  void MoveWindow(const WindowRect&) override {}
  WindowRect CurrentRect() const override { return {}; }
  std::optional<std::string> AskLoadPath() override { return std::nullopt; }
  std::optional<std::string> AskSavePath() override { return std::nullopt; }
  void DestroyWindow() override {}
  void SetBusyCursor(bool) override {}
};

}  // namespace zolvek::testing
