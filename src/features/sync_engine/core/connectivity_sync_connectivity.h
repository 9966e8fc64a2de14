#pragma once

#include <QObject>

#include "features/sync_engine/core/sync_primitives.h"

namespace marvo {

class ConnectivityService;

// The engines' connectivity over the application's connectivity service: its online flag now,
// and its changes (true when the device comes online, false when it goes offline).
class ConnectivitySyncConnectivity final : public SyncConnectivity {
public:
    explicit ConnectivitySyncConnectivity(ConnectivityService& service);
    ~ConnectivitySyncConnectivity() override;

    [[nodiscard]] bool isOnline() const override;
    [[nodiscard]] Stream<bool> changes() const override { return _changes; }

private:
    ConnectivityService& _service;
    QObject _context;
    Stream<bool> _changes;
    bool _last = true;
};

}  // namespace marvo
