// The hourglass that the front end shows while a file is read or written.
#pragma once

namespace zolvek {

class BusyCursorSink {
public:
  virtual ~BusyCursorSink() = default;
  // true shows the hourglass, false restores the cursor.
  virtual void SetBusyCursor(bool busy) = 0;
};

// Shows the hourglass for its own life; a null sink shows nothing.
class BusyCursor {
public:
  explicit BusyCursor(BusyCursorSink* sink) : sink_(sink) {
    if (sink_) sink_->SetBusyCursor(true);
  }
  ~BusyCursor() {
    if (sink_) sink_->SetBusyCursor(false);
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

private:
  BusyCursorSink* sink_;
};

}  // namespace zolvek
