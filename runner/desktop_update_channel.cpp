#include "desktop_update_channel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"

namespace marvo {
namespace {
bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
}  // namespace

QString desktopUpdateHelperPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/UpdateNix"); }

DesktopUpdateChannelSettings defaultDesktopUpdateChannelSettings() {
    return DesktopUpdateChannelSettings{
        .pilot = MARVO_VELOPACK_PILOT != 0,
        .helperPath = desktopUpdateHelperPath(),
        .quit = [] { QCoreApplication::quit(); },
    };
}

MethodReply handleDesktopUpdateCall(const MethodCall& call, const DesktopUpdateChannelSettings& settings) {
    // Only a packaged build can be restarted by the helper, so without it no method is served,
    // whatever its name.
    if (!isExecutableFile(settings.helperPath))
        return MethodReply::error(QStringLiteral("unpackaged"), QStringLiteral("Velopack helper is missing"));
    if (call.method == QLatin1String("canRestart")) return MethodReply::success(true);
    if (call.method == QLatin1String("closeForUpdate")) {
        // The reply must reach the caller before the program starts to quit.
        QTimer::singleShot(0, QCoreApplication::instance(), settings.quit);
        return MethodReply::success();
    }
    return MethodReply::notImplemented();
}

void registerDesktopUpdateChannel(HostChannels& channels, DesktopUpdateChannelSettings settings) {
    if (!settings.pilot) return;
    channels.channel(QString::fromLatin1(HostChannels::desktopUpdate))
        .setMethodCallHandler([settings = std::move(settings)](const MethodCall& call) {
            return handleDesktopUpdateCall(call, settings);
        });
}

}  // namespace marvo
