/*
 * Names command letters, formats records as lines, and keeps the command log: a capacity-bounded
 * list of records and complaints behind one mutex. Append hands each record to the sink before
 * storing it, and trims the oldest records when the list is full. Complaints past capacity are
 * dropped instead of rotated. Every reader gets a copy taken under the same lock, so it never sees
 * a record half-appended.
 */
#include "sim/programmer/command_log.h"

#include <cstdio>

namespace sim::programmer {

const char* CommandName(uint8_t letter) {
  switch (letter) {
    case 'B': return "PACK";
    case 'D': return "DOWNLOAD";
    case 'F': return "PASS";
    case 'G': return "GETMEM";
    case 'H': return "SETUP";
    case 'I': return "GETREG";
    case 'J': return "KEY";
    case 'L': return "LOADDRV";
    case 'N': return "AUTO";
    case 'P': return "OPERATE";
    case 'Q': return "QUIT";
    case 'S': return "CHECKSUM";
    case 'T': return "MODE";
    case 'U': return "UPLOAD";
    case 'V': return "IDLE";
    case 'W': return "SETREG";
    case 'X': return "GETBLOCK";
    case 'Y': return "SETBLOCK";
    case 'g': return "SRAM";
    case 'h': return "MAP";
    case 'i': return "SRAMQUERY";
    case 'l': return "LOADMON";
    case 'u': return "UPLOADBYTE";
    case 'v': return "FILL";
    default: return "?";
  }
}

std::string FormatRecord(const CommandRecord& r) {
  char head[96];
  // Letter bytes outside printable ASCII, such as 0 or 0x07, print as '.', so a line never carries
  // a control character.
  const unsigned ch = r.letter >= 0x20 && r.letter < 0x7F ? r.letter : '.';
  // startUs is printed as milliseconds with three decimals, e.g. 12345 µs gives "    12.345"; a
  // record with letter 0 is named "(prompt)" instead of being looked up.
  std::snprintf(head, sizeof head, "%10.3f #%u %c %-10s ", static_cast<double>(r.startUs) / 1000.0, r.prompt, ch,
                r.letter ? CommandName(r.letter) : "(prompt)");
  std::string line = head + r.summary;
  if (r.abandoned) line += " [abandoned]";
  if (r.unfinished)
    line += " [unfinished: " + std::to_string(r.in.size()) + " bytes in, " + std::to_string(r.out.size()) + " out]";
  for (const auto& f : r.faults) line += " {" + f + "}";
  return line;
}

std::vector<CommandRecord> CommandLog::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

size_t CommandLog::Size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

void CommandLog::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
  complaints_.clear();
}

std::vector<Complaint> CommandLog::Complaints() const {
  std::lock_guard lock(mutex_);
  return complaints_;
}

std::string CommandLog::ComplaintText() const {
  std::lock_guard lock(mutex_);
  std::string s;
  for (const Complaint& c : complaints_) s += c.text + "\n";
  return s;
}

void CommandLog::Complain(Complaint complaint) {
  std::lock_guard lock(mutex_);
  // Once the list holds capacity_ complaints, new ones are discarded and the earliest are kept,
  // unlike records, which rotate.
  if (complaints_.size() < capacity_) complaints_.push_back(std::move(complaint));
}

std::string CommandLog::Letters() const {
  std::lock_guard lock(mutex_);
  std::string s;
  // A record whose prompt got no letter shows as '-', so the string keeps one character per
  // record.
  for (const auto& r : records_) s += r.letter ? static_cast<char>(r.letter) : '-';
  return s;
}

void CommandLog::SetSink(std::function<void(const CommandRecord&)> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void CommandLog::Append(CommandRecord record) {
  std::lock_guard lock(mutex_);
  // The sink runs under the log's own non-recursive mutex, so it must not call back into this log.
  if (sink_) sink_(record);
  // At the default capacity of 10000, a full list drops its 5001 oldest records, leaving 4999 plus
  // the new one.
  if (records_.size() >= capacity_) records_.erase(records_.begin(), records_.begin() + (capacity_ / 2 + 1));
  records_.push_back(std::move(record));
}

}  // namespace sim::programmer
