// The front end's wiring of a link wait, without Qt: every pass of a wait
// pumps the event queue, where the user's ESC, pressed at a tick, reaches
// the input hook (HelpHookProc); the hook says when the wait ends, as the
// application's input guard does. Idle() is the handler back in its loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/fake_key_state.h"
#include "programmer/link/link_state.h"
#include "programmer/ui/core/shell/help_hook.h"

namespace zolvek::testing {

class HookedUser {
public:
  // keys: the key state the key filter latches the press in as well.
  HookedUser(LinkState& state, OpsState& ops, platform::FakeKeyState* keys = nullptr) : hook_(ops), keys_(keys) {
    state.BetweenPasses = [this] { return Between(); };
    state.EndAsked = [this] { return hook_.EndAsked(); };
  }
  void PressAt(uint32_t tick) {
    pressAt_ = tick;
    pressed_ = false;
  }
  // Something else that happens at a tick, seen at the first pass from it
  // on (the programmer stalls, or goes on).
  void At(uint32_t tick, std::function<void()> what) { events_.push_back({tick, std::move(what)}); }
  void Idle() { hook_.LoopIdle(); }
  bool Pressed() const { return pressed_; }

private:
  bool Between() {
    const uint32_t now = platform::CurrentClock().Tick();
    for (auto it = events_.begin(); it != events_.end();) {
      if (static_cast<int32_t>(now - it->first) < 0) {
        ++it;
        continue;
      }
      auto what = std::move(it->second);
      it = events_.erase(it);
      what();
    }
    hook_.EnterPump();
    if (pressAt_ && static_cast<int32_t>(now - *pressAt_) >= 0) {
      hook_.EscPressed(now);
      if (keys_) keys_->Press(platform::Key::Escape);
      pressAt_.reset();
      pressed_ = true;
    }
    hook_.LeavePump();
    return !hook_.EndWait(now);
  }

  HelpHookProc hook_;
  platform::FakeKeyState* keys_;
  std::optional<uint32_t> pressAt_;
  std::vector<std::pair<uint32_t, std::function<void()>>> events_;
  bool pressed_ = false;
};

}  // namespace zolvek::testing
