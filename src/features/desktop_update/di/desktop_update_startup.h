#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace marvo {

class HostChannels;
class VelopackDesktopUpdateRepository;

// The update framework opened at start over the environment file at `environmentFile` (none in
// the legacy distribution or when it fails, logged).
QCoro::Task<std::shared_ptr<VelopackDesktopUpdateRepository>> openDesktopUpdater(QString installedVersion,
                                                                                QString environmentFile);
// The update controller built over `updates` and kept for the process in desktopUpdateController()
// (none when building it fails, logged); `channels` are the host's (none: a channel nobody answers).
QCoro::Task<> buildDesktopUpdateController(std::shared_ptr<VelopackDesktopUpdateRepository> updates,
                                           HostChannels* channels, QString environmentFile);

}  // namespace marvo
