#pragma once

namespace zolvek {

// The hourglass one host has put up. The host counts its own, so a stray
// restore cannot take down another's cursor, and whatever is still up when
// the host goes is taken down with it.
class WaitCursor {
public:
  WaitCursor() = default;
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  ~WaitCursor();

  // Puts one hourglass up (true) or takes one of this host's down (false).
  void Set(bool busy);

private:
  int count_ = 0;
};

}  // namespace zolvek
