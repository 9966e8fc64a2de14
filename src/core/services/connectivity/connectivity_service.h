#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/network/network_reachability.h"

namespace marvo {

class LocalStorage;

// Where the connectivity service learns whether the internet is reachable: the system's network
// information where it has a backend, else a probe of the back office.
class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts watching; reachabilityChanged follows, the first time with the current status.
    virtual void start() = 0;
    // Asks again now, after any check already under way (which may have asked an address that has
    // changed since), and completes once that answer has been reported. False when this monitor
    // cannot ask on demand: what it reported last stands.
    virtual QCoro::Task<bool> checkNow();

Q_SIGNALS:
    void reachabilityChanged(bool connected);
};

// The one online flag of the program, persisted across restarts, combined with the main window's
// switch that can force the program offline.
class ConnectivityService final : public QObject, public NetworkReachability {
    Q_OBJECT
public:
    ConnectivityService(std::shared_ptr<ReachabilityMonitor> monitor, LocalStorage& settings,
                        QObject* parent = nullptr);

    // Subscribes to the monitor once. The monitor reports its current status first, so a start
    // after an offline run does not stay offline once the network is there.
    void start();
    [[nodiscard]] bool isOnline() const override { return _online; }
    // Calls `listener` with the current value at once, then with every published value.
    QMetaObject::Connection subscribe(QObject* context, std::function<void(bool)> listener);
    // The online flag as of now: the monitor asks afresh and the answer is published first. What
    // was found before a sign-in may be of another back office (the address follows the settings
    // of the login). Without a started monitor, the flag as it stands.
    QCoro::Task<bool> recheck();
    // The main window's switch: off publishes offline at once, on publishes online at once.
    QCoro::Task<> setDebugNetworkEnabled(bool enabled);
    [[nodiscard]] bool debugNetworkEnabled() const { return _networkEnabled; }

Q_SIGNALS:
    void changed(bool online);

private:
    void onStatus(bool connected);
    QCoro::Task<> publish(bool reachable);

    std::shared_ptr<ReachabilityMonitor> _monitor;
    LocalStorage& _settings;
    bool _online;
    bool _networkEnabled = true;
    bool _started = false;
};

// The system's network information; none when the platform has no reachability backend.
std::shared_ptr<ReachabilityMonitor> makeSystemReachabilityMonitor();
// Polls `probe` (true when the back office answered) every `intervalMs`. With `system`, a change the
// system reports is passed on at once when it says offline, and checked with a probe when online.
std::shared_ptr<ReachabilityMonitor> makeProbeReachabilityMonitor(std::function<QCoro::Task<bool>()> probe,
                                                                  int intervalMs,
                                                                  std::shared_ptr<ReachabilityMonitor> system = nullptr);

// A probe that asks `address()` (the back office's address, read at each probe) with one GET: true
// when any HTTP answer arrives within `timeoutMs`; false when the connection fails, times out, or a
// gateway answers that the back office does not (502, 503, 504). An empty or unusable address
// cannot be reached; no address at all (no company chosen yet) counts as reachable, as requests
// will tell.
std::function<QCoro::Task<bool>()> makeHttpReachabilityProbe(std::function<std::optional<QString>()> address,
                                                             int timeoutMs);

}  // namespace marvo
