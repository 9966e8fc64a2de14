#pragma once

#include <QObject>

#include <memory>

#include "features/quick_sale/domain/grocery_live_sources.h"

namespace marvo {

class ConnectivityService;
class LocalStorage;
class QuickSaleKeyGate;
class TillReferences;

// The quick sale's live sources in a session: the till's references (permissions, GS1, multiple
// barcodes, fiscal module, the discount limits, the inbound synchronisation's runs), the
// connectivity service and the application's key and layer streams. The connectivity may be
// missing: its stream stays silent.
class GroceryLiveSourcesOverSession final : public GroceryLiveSources {
public:
    GroceryLiveSourcesOverSession(std::shared_ptr<TillReferences> references, std::shared_ptr<ConnectivityService> connectivity,
                                  std::shared_ptr<LocalStorage> storage);

    Stream<std::map<QString, PermissionEntity>> permissions() override;
    Stream<bool> gs1Enabled() override;
    Stream<bool> multipleBarcodesEnabled() override;
    Stream<bool> eposEnabled() override;
    Stream<std::optional<DiscountLimitSettings>> discountLimitSettings() override;
    Stream<bool> connectivity() override { return _connection; }
    Stream<int> keys() override;
    Stream<bool> layerOpen() override;
    QCoro::Task<GrocerySyncOutcome> runInboundSync(QString resource) override;
    void sendAnalytics(QString event, QString subEvent) override;
    // Keys and the covered state from the page's gate instead of the application's streams.
    void useGate(std::shared_ptr<QuickSaleKeyGate> gate) { _gate = std::move(gate); }

private:
    std::shared_ptr<TillReferences> _references;
    std::shared_ptr<ConnectivityService> _connectivity;
    std::shared_ptr<LocalStorage> _storage;
    Stream<bool> _connection;
    std::shared_ptr<QuickSaleKeyGate> _gate;
    // Ends the connectivity subscription with this object.
    QObject _context;
};

}  // namespace marvo
