// A window that runs work on the programmer says, while that work must first
// wait for what an ESC-ended wait left the programmer doing, why nothing
// moves: for the scope's life the link's SettleWaits goes to `show` (true
// when the settle starts waiting, false when it ends), and what was hooked
// before comes back after, so the line shows where the user is looking and
// nowhere else.
#pragma once

#include <functional>
#include <utility>

#include "programmer/link/link_state.h"

namespace zolvek {

// The line a window shows while it waits: as wide as the operation dialogs'
// own lines ("Programming now...  "), so it fits every message field, its
// tail blank so it covers what the line held.
inline constexpr const char* kSettleWaitLine = "Programmer busy...  ";

class SettleWaitScope {
public:
  SettleWaitScope(LinkState& state, std::function<void(bool waiting)> show)
      : state_(state), previous_(std::move(state.SettleWaits)) {
    state_.SettleWaits = std::move(show);
  }
  ~SettleWaitScope() { state_.SettleWaits = std::move(previous_); }
  SettleWaitScope(const SettleWaitScope&) = delete;
  SettleWaitScope& operator=(const SettleWaitScope&) = delete;

private:
  LinkState& state_;
  std::function<void(bool)> previous_;
};

}  // namespace zolvek
