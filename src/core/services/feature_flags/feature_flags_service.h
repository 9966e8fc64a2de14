#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace marvo {

class EnvConfig;
class LocalStorage;

// Per-company feature flags from the feature-flag service, one client per session. Until the
// first fetch, and whenever the service is missing, misconfigured or unreachable, every flag
// reads false: the program then behaves as without the flagged function.
class FeatureFlagsService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* appName = "marvo-admin";
    static constexpr const char* salesQuickCreateProduct = "sales-quick-create-product";

    FeatureFlagsService(LocalStorage& settings, const EnvConfig& env, QObject* parent = nullptr);
    ~FeatureFlagsService() override;

    // Starts the client in the background and returns at once; only the first call acts.
    void start();
    // Stops the client; a start still running never leaves a client behind.
    void dispose();

    [[nodiscard]] bool isEnabled(const QString& flag) const { return _flags.value(flag, false); }
    [[nodiscard]] bool isSalesQuickCreateProductEnabled() const {
        return isEnabled(QString::fromLatin1(salesQuickCreateProduct));
    }
    [[nodiscard]] bool isRunning() const { return _refresh.isActive(); }
    // A fetch is waiting for the service's answer.
    [[nodiscard]] bool isFetching() const { return _fetching; }

    // Test seams: the pause before the first fetch and the refresh period.
    void setTimings(std::chrono::milliseconds startDelay, std::chrono::milliseconds refresh);

Q_SIGNALS:
    void fetched();

private:
    QCoro::Task<> init();
    QCoro::Task<> fetch();

    LocalStorage& _settings;
    const EnvConfig& _env;
    std::unique_ptr<QNetworkAccessManager> _network;
    QHash<QString, bool> _flags;
    QString _url;
    QString _clientKey;
    QString _companyId;
    QTimer _refresh;
    std::chrono::milliseconds _startDelay{1000};
    bool _started = false;
    bool _disposed = false;
    // The fetch under way: aborted when the client stops, so that the fetch ends rather than wait
    // for an answer that can no longer come (its reply goes with the network manager).
    QNetworkReply* _inFlight = nullptr;
    bool _fetching = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace marvo
