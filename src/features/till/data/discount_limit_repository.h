#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/async/stream.h"
#include "features/till/public/discount_limit_policy.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
struct ProductSettingsSnapshot;

// The company's discount limits and the price facts the policy judges by.
class DiscountLimitRepository {
public:
    DiscountLimitRepository(MarvoSqliteDatabase& db, LocalStorage& storage);

    [[nodiscard]] static DiscountLimitSettings toSettings(const ProductSettingsSnapshot& snapshot);
    // The current company's limits now and after each change; none while it has no settings.
    [[nodiscard]] Stream<std::optional<DiscountLimitSettings>> watchSettings();
    // Retail and supply price in the current shop of the given products that the catalogue holds.
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds);

private:
    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
};

}  // namespace marvo
