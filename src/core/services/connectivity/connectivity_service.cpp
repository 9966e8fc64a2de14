#include "core/services/connectivity/connectivity_service.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/network/http/back_office_answer.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"

namespace marvo {

ConnectivityService::ConnectivityService(std::shared_ptr<ReachabilityMonitor> monitor, LocalStorage& settings,
                                         QObject* parent)
    : QObject(parent), _monitor(std::move(monitor)), _settings(settings), _online(settings.internetConnection()) {}

QCoro::Task<bool> ReachabilityMonitor::checkNow() { co_return false; }

void ConnectivityService::start() {
    if (_started || !_monitor) return;
    _started = true;
    QObject::connect(_monitor.get(), &ReachabilityMonitor::reachabilityChanged, this,
                     [this](bool connected) { onStatus(connected); });
    _monitor->start();
}

QMetaObject::Connection ConnectivityService::subscribe(QObject* context, std::function<void(bool)> listener) {
    listener(_online);
    return QObject::connect(this, &ConnectivityService::changed, context, std::move(listener));
}

void ConnectivityService::onStatus(bool connected) {
    if (connected == _online) return;
    // Counted with the disposals: a status still being stored when the scopes are dropped lands
    // before the program ends (its write holds the stores until then).
    startDisposal(publish(connected), QStringLiteral("ConnectivityService: publish"));
}

QCoro::Task<bool> ConnectivityService::recheck() {
    if (!_started || !_monitor) co_return _online;
    QPointer<ConnectivityService> self(this);
    const std::shared_ptr<ReachabilityMonitor> monitor = _monitor;
    auto checking = monitor->checkNow();
    co_await checking;
    // The monitor's report has gone through onStatus, which sets the flag before it stores it.
    co_return self ? self->_online : false;
}

QCoro::Task<> ConnectivityService::setDebugNetworkEnabled(bool enabled) {
    _networkEnabled = enabled;
    co_await publish(enabled);
}

QCoro::Task<> ConnectivityService::publish(bool reachable) {
    const bool online = reachable && _networkEnabled;
    _online = online;
    // A publish that nobody awaits (a status the monitor reported) may outlive the service: the
    // program's scopes are dropped while the flag is still being stored.
    QPointer<ConnectivityService> self(this);
    try {
        co_await _settings.setInternetConnection(online);
    } catch (...) {
        Log::e(QStringLiteral("ConnectivityService: storing the online flag failed"), std::current_exception());
    }
    if (!self) co_return;
    Q_EMIT self->changed(online);
}

namespace {

class SystemMonitor final : public ReachabilityMonitor {
public:
    explicit SystemMonitor(QNetworkInformation* info) : _info(info) {}
    void start() override {
        QObject::connect(_info, &QNetworkInformation::reachabilityChanged, this,
                         [this](QNetworkInformation::Reachability r) { Q_EMIT reachabilityChanged(connected(r)); });
        // The current status first, so a start after an offline run is corrected at once.
        QTimer::singleShot(0, this, [this] { Q_EMIT reachabilityChanged(connected(_info->reachability())); });
    }

private:
    static bool connected(QNetworkInformation::Reachability r) {
        return r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown;
    }
    QNetworkInformation* _info;
};

class ProbeMonitor final : public ReachabilityMonitor {
public:
    ProbeMonitor(std::function<QCoro::Task<bool>()> probe, int intervalMs, std::shared_ptr<ReachabilityMonitor> system)
        : _probe(std::move(probe)), _system(std::move(system)) {
        _timer.setInterval(intervalMs);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { poll(); });
    }
    void start() override {
        if (_system) {
            // The system knows first when the network goes; whether the back office answers once it
            // is back is the probe's to say.
            QObject::connect(_system.get(), &ReachabilityMonitor::reachabilityChanged, this, [this](bool connected) {
                if (connected) {
                    poll();
                } else {
                    Q_EMIT reachabilityChanged(false);
                }
            });
            _system->start();
        }
        _timer.start();
        poll();
    }

    QCoro::Task<bool> checkNow() override {
        QPointer<ProbeMonitor> self(this);
        if (_polling) {
            // Begun before the question: its address may be one the settings no longer give.
            auto earlier = _probed.future();
            co_await earlier;
            if (!self) co_return false;
        }
        // A probe another caller began after the question is as fresh as one of our own.
        if (!_polling) poll();
        auto fresh = _probed.future();
        co_await fresh;
        co_return static_cast<bool>(self);
    }

private:
    void poll() {
        if (_polling) return;
        _polling = true;
        _probed = Completer<>();
        startDetached(run(_probed), QStringLiteral("ConnectivityService: probe"));
    }
    QCoro::Task<> run(Completer<> probed) {
        QPointer<ProbeMonitor> self(this);
        bool reachable = false;
        try {
            reachable = co_await _probe();
        } catch (...) {
            reachable = false;
        }
        if (self) {
            _polling = false;
            Q_EMIT reachabilityChanged(reachable);
        }
        probed.complete();
    }
    std::function<QCoro::Task<bool>()> _probe;
    std::shared_ptr<ReachabilityMonitor> _system;
    QTimer _timer;
    bool _polling = false;
    // Completes when the probe under way (or the last one) has reported.
    Completer<> _probed;
};

QCoro::Task<bool> askOnce(std::shared_ptr<QNetworkAccessManager> network, QString address, int timeoutMs) {
    const QUrl url(address);
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty()) co_return false;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    co_return backOfficeAnswered(status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt);
}

}  // namespace

std::shared_ptr<ReachabilityMonitor> makeSystemReachabilityMonitor() {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return nullptr;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return nullptr;
    return std::make_shared<SystemMonitor>(info);
}

std::shared_ptr<ReachabilityMonitor> makeProbeReachabilityMonitor(std::function<QCoro::Task<bool>()> probe,
                                                                  int intervalMs,
                                                                  std::shared_ptr<ReachabilityMonitor> system) {
    return std::make_shared<ProbeMonitor>(std::move(probe), intervalMs, std::move(system));
}

std::function<QCoro::Task<bool>()> makeHttpReachabilityProbe(std::function<std::optional<QString>()> address,
                                                             int timeoutMs) {
    auto network = std::make_shared<QNetworkAccessManager>();
    return [network, address = std::move(address), timeoutMs]() -> QCoro::Task<bool> {
        std::optional<QString> target = address();
        if (!target) return []() -> QCoro::Task<bool> { co_return true; }();
        return askOnce(network, std::move(*target), timeoutMs);
    };
}

}  // namespace marvo
