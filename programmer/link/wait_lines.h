// Who says that a command waits for the programmer's earlier work: the line
// of the window opened last that has one (a dialog's own line, over the main
// window's status bar). Windows add their line when they open and remove it
// when they close, in whatever order.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace zolvek {

class WaitLines {
public:
  using Show = std::function<void(bool waiting)>;

  void Add(const void* owner, Show show) { lines_.emplace_back(owner, std::move(show)); }
  void Remove(const void* owner) {
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const auto& l) { return l.first == owner; }),
                 lines_.end());
  }
  // The line that says it now; empty when no window has one.
  Show Top() const { return lines_.empty() ? Show{} : lines_.back().second; }

private:
  std::vector<std::pair<const void*, Show>> lines_;
};

}  // namespace zolvek
