#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <optional>

#include "core/async/stream.h"
#include "features/till/public/discount_limit_policy.h"
#include "shared/domain/permission_entity.h"

namespace marvo {

// How one run of the inbound synchronisation ended.
struct GrocerySyncOutcome {
    bool success = false;
    QString text;
    std::exception_ptr error;
};

// What the quick sale follows while it lives (each stream gives its current value on listening
// where its source has one, then every change), and the synchronisation runs it asks for.
class GroceryLiveSources {
public:
    virtual ~GroceryLiveSources() = default;
    [[nodiscard]] virtual Stream<std::map<QString, PermissionEntity>> permissions() = 0;
    [[nodiscard]] virtual Stream<bool> gs1Enabled() = 0;
    [[nodiscard]] virtual Stream<bool> multipleBarcodesEnabled() = 0;
    [[nodiscard]] virtual Stream<bool> eposEnabled() = 0;
    [[nodiscard]] virtual Stream<std::optional<DiscountLimitSettings>> discountLimitSettings() = 0;
    // True whenever the back office can be reached again, false when it is lost.
    [[nodiscard]] virtual Stream<bool> connectivity() = 0;
    // Hardware key presses (Qt::Key) that reach the main page.
    [[nodiscard]] virtual Stream<int> keys() = 0;
    // Whether a sheet, dialog or other layer covers the main page.
    [[nodiscard]] virtual Stream<bool> layerOpen() = 0;
    // One run of the inbound synchronisation of `resource` ("productSettings", "categories").
    virtual QCoro::Task<GrocerySyncOutcome> runInboundSync(QString resource) = 0;
    virtual void sendAnalytics(QString event, QString subEvent) = 0;
};

}  // namespace marvo
