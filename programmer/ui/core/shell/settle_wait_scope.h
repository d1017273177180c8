// A line that says, for the scope's life, that a command waits for the
// programmer's earlier work (LinkState::SettleWaits): `show` is told true
// when the wait starts and false when it ends. The main window's status bar
// says it under everything (Shell); a window's own line over it while the
// window is open (ProgrammerWindow).
#pragma once

#include <functional>
#include <utility>

#include "programmer/link/link_state.h"
#include "programmer/link/progress.h"

namespace zolvek {

class SettleWaitScope {
public:
  SettleWaitScope(LinkState& state, WaitLines::Show show) : state_(state) { state_.SettleWaits.Add(this, std::move(show)); }
  ~SettleWaitScope() { state_.SettleWaits.Remove(this); }
  SettleWaitScope(const SettleWaitScope&) = delete;
  SettleWaitScope& operator=(const SettleWaitScope&) = delete;

private:
  LinkState& state_;
};

}  // namespace zolvek
