/*
 * Turns command-line fault specs into FaultRule values and keeps the rules the engine consults for
 * each frame. ParseFaultSpec reads the optional @N frame number, the hex command code, the kind
 * name and its decimal or hex argument, then checks the argument against the kind. FaultSet::Add
 * adjusts a rule and stores it with a frame counter of 0. Each Match call counts one frame against
 * every rule with a fitting command.
 */
#include "sim/ice/faults.h"

#include "sim/common/fault_text.h"
#include "sim/ice/engine_protocol.h"

namespace sim::ice {

namespace {

constexpr FaultKindEntry<FaultKind> kKindNames[] = {
    {FaultKind::NoReply, "none"},        {FaultKind::LostReply, "lost"},      {FaultKind::Late, "late"},           {FaultKind::BadChecksum, "badsum"},
    {FaultKind::WrongCode, "wrongcode"}, {FaultKind::ShortReply, "short"},    {FaultKind::StrayByte, "stray"},
    {FaultKind::Busy, "busy"},           {FaultKind::FailBlock, "failblock"}, {FaultKind::HangUp, "hangup"},
};

std::optional<FaultRule> Fail(std::string* error, std::string message) {
  return FaultSpecError<FaultRule>(error, std::move(message));
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) { return NameOfKind(kKindNames, kind); }

std::optional<FaultRule> ParseFaultSpec(std::string_view spec, std::string* error) {
  const auto fields = SplitFaultSpec(spec);
  if (!fields) return Fail(error, "expected SEL:KIND[:ARG]");
  std::string_view sel = fields->selector;
  const std::string_view kindText = fields->kind;
  const std::string_view argText = fields->arg;
  if (fields->hasArg && argText.empty()) return Fail(error, "empty argument");

  FaultRule rule;
  // @N sets first = N and count = 1, so 05@3 spoils only the third 05 frame. Without it, first
  // stays 1 and count 0, which spoils every matching frame.
  if (const size_t at = sel.find('@'); at != std::string_view::npos) {
    auto n = ParseFaultNumber(sel.substr(at + 1), 10);
    if (!n || *n == 0) return Fail(error, "bad frame number after '@'");
    rule.first = *n;
    rule.count = 1;
    sel = sel.substr(0, at);
  }
  if (sel != "*") {
    auto code = ParseFaultNumber(sel, 16);
    // Values above 0xFF are refused before the cast, so they cannot wrap onto a valid code.
    if (!code || *code > 0xFF) return Fail(error, "bad command code '" + std::string(sel) + "'");
    if (!IsKnownCommand(static_cast<uint8_t>(*code))) {
      return Fail(error, "unknown command code '" + std::string(sel) + "'");
    }
    rule.command = static_cast<uint8_t>(*code);
  }

  const auto kind = KindNamed(kKindNames, kindText);
  if (!kind) return Fail(error, "unknown fault kind '" + std::string(kindText) + "'");
  rule.kind = *kind;

  if (!argText.empty()) {
    auto arg = ParseFaultNumber(argText, 10);
    if (!arg) return Fail(error, "bad argument '" + std::string(argText) + "'");
    rule.arg = *arg;
  }
  switch (rule.kind) {
    case FaultKind::Late:
      if (!rule.arg) return Fail(error, "late needs a delay in ms");
      break;
    // The argument replaces the count of 1 that @N set, so 0C@2:busy:3 spoils busy checks 2
    // through 4. Without an argument the count is 0, for ever from first on.
    case FaultKind::Busy: rule.count = rule.arg.value_or(0); break;
    case FaultKind::WrongCode:
    case FaultKind::StrayByte:
    case FaultKind::FailBlock:
      if (rule.arg && *rule.arg > 0xFF) return Fail(error, "argument must be a byte");
      break;
    default: break;
  }
  return rule;
}

void FaultSet::Add(FaultRule rule) {
  // These two act on one command only, so they count only its frames.
  if (rule.kind == FaultKind::Busy) rule.command = icBusyCheck;
  // The command is overwritten whatever the selector says, so *:busy and *:failblock are both
  // bound to their fixed command.
  if (rule.kind == FaultKind::FailBlock) rule.command = icTxROM;
  // A first of 0 is treated as 1, so the seen - first subtraction in Match cannot run on a rule
  // that starts before frame 1.
  if (rule.first == 0) rule.first = 1;
  rules_.push_back(Entry{rule, 0});
}

void FaultSet::Clear() { rules_.clear(); }

std::vector<FaultRule> FaultSet::Match(uint8_t command) {
  std::vector<FaultRule> hits;
  for (auto& e : rules_) {
    if (e.rule.command && *e.rule.command != command) continue;
    // The counter sticks at UINT32_MAX instead of wrapping to 0 and starting the rule over.
    if (e.seen < UINT32_MAX) ++e.seen;
    if (e.seen < e.rule.first) continue;
    // With first 2 and count 3, seen values 2, 3 and 4 give offsets 0 to 2 and hit. At seen 5 the
    // offset is 3, so the rule no longer applies.
    if (e.rule.count != 0 && e.seen - e.rule.first >= e.rule.count) continue;
    hits.push_back(e.rule);
  }
  return hits;
}

}  // namespace sim::ice
