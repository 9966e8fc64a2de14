/*
 * Narrows the service's change signal to real changes and republishes them on a stream, while
 * isOnline asks the service directly.
 */
#include "features/sync_engine/core/connectivity_sync_connectivity.h"

#include "core/services/connectivity/connectivity_service.h"

namespace marvo {

ConnectivitySyncConnectivity::ConnectivitySyncConnectivity(ConnectivityService& service) : _service(service) {
    _last = _service.isOnline();
    // With _context as receiver, Qt drops the connection when this object is destroyed. Starting
    // from true, the signals true, false, false add one event: false.
    QObject::connect(&_service, &ConnectivityService::changed, &_context, [this](bool online) {
        if (online == _last) return;  // one event per change
        _last = online;
        _changes.add(online);
    });
}

ConnectivitySyncConnectivity::~ConnectivitySyncConnectivity() = default;

bool ConnectivitySyncConnectivity::isOnline() const { return _service.isOnline(); }

}  // namespace marvo
