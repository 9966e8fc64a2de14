#pragma once

#include <QString>

#include <functional>

namespace marvo {

class HostChannels;
class MethodReply;
struct MethodCall;

struct DesktopUpdateChannelSettings {
    // Whether this build takes part in the self-update pilot; without it the channel is not
    // registered at all.
    bool pilot = false;
    // The update framework's helper program, which its packaging step places beside the
    // executable (desktopUpdateHelperPath()).
    QString helperPath;
    // Ends the program along its ordinary path. Called on a later turn of the event loop than
    // the one that answered "closeForUpdate".
    std::function<void()> quit;
};

// "<folder of the running executable>/UpdateNix".
QString desktopUpdateHelperPath();

// The build's own settings: the pilot flag from the build configuration, the helper path above,
// and QCoreApplication::quit.
DesktopUpdateChannelSettings defaultDesktopUpdateChannelSettings();

// The "marvo/desktop_update" handler: every method first needs an executable helper; then
// "canRestart" answers true and "closeForUpdate" answers nothing and queues the quit.
MethodReply handleDesktopUpdateCall(const MethodCall& call, const DesktopUpdateChannelSettings& settings);

// Registers the handler only in pilot builds.
void registerDesktopUpdateChannel(HostChannels& channels, DesktopUpdateChannelSettings settings);

}  // namespace marvo
