/*
 * Builds the front end over the three states and fills in what the platform and host leave null:
 * no driver images, no keys down, and beeps for sounds. Members are built in declaration order, so
 * each constructor here gets references only to members already built.
 */
#include "programmer/ui/core/shell/shell.h"

#include "platform/messages.h"

namespace zolvek {

namespace {

// Every lookup finds nothing, so Images() always has an object to return when the platform gives
// no images.
class NoDriverImages final : public DriverImageSource {
public:
  std::optional<std::vector<std::uint8_t>> Find(std::string_view) const override { return std::nullopt; }
};

}  // namespace

// Tones of 800 Hz or more get one beep and lower tones get the other; the length is not used.
void MessageSounds::Tone(int hz, int) { platform::Messages().Beep(hz >= 800); }

void MessageSounds::SystemBeep(SystemSound sound) { platform::Messages().Beep(sound != SystemSound::Hand); }

Shell::Shell(LinkState& link, OpsState& ops, ShellState& shell, const ShellPlatform& platform, const ShellHost& host)
    : link_(link),
      ops_(ops),
      shell_(shell),
      noImages_(platform.images ? nullptr : std::make_unique<NoDriverImages>()),
      images_(platform.images ? platform.images : noImages_.get()),
      keys_(platform.keys ? platform.keys : &noKeys_),
      programmerLink_(link, platform.serial),
      commands_(programmerLink_),
      progress_(link, host.status, host.sound ? host.sound : &sounds_),
      panel_(link, ops, shell),
      buffers_(commands_, ops, &panel_),
      transfers_(commands_),
      devices_(commands_, ops, buffers_, &panel_),
      engine_(commands_, ops, progress_, *keys_),
      parts_{link, ops, shell, programmerLink_, commands_, usb_, progress_, panel_, buffers_, devices_, *images_,
             *host.MainWindow, *host.dialogs},
      linkSetup_(parts_),
      dispatch_(parts_),
      startUp_(parts_, linkSetup_, dispatch_),
      hook_(ops),
      statusLine_(link, [this](bool waiting) { progress_.ShowSettleWait(waiting); }) {
  programmerLink_.Lpt().SetPort(platform.parallel);
}

// Closes the links while every member still exists; the members are then destroyed in reverse
// order.
Shell::~Shell() { linkSetup_.Shutdown(); }

}  // namespace zolvek
