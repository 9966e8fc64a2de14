#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/catalog_snapshots.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/product_card/domain/entities/product_card_entities.h"

namespace marvo {
class MarvoSqliteDatabase;
}

namespace marvo::product_card {

// The stored parts an edit of a refused offline card is built with, read before the edit runs.
struct OfflineEditContext {
    std::vector<ProductCategoryLinkTableData> categories;
    std::vector<ProductSupplierTableData> suppliers;
    QHash<QString, ProductCharacteristicSnapshot> characteristics;
    std::optional<MeasurementUnitSnapshot> unit;  // the chosen unit, when still stored
    QString retailCurrency;
    QString supplyCurrency;
};

// The editable view of a stored card made offline; stock is that of the shop it was made in.
// A sold figure that reads below 0 (a goods receipt raised the active stock past the total) is 0.
[[nodiscard]] OfflineProductEntity toOfflineProductEntity(const ProductSnapshot& stored);
// The stored card with the user's edit applied; other shops' rows and the remaining child lists stay.
[[nodiscard]] ProductSnapshot applyOfflineEdit(const ProductSnapshot& stored, const OfflineProductEntity& edit,
                                               const OfflineEditContext& context);

// The card's custom-field rows: one per value that is not blank, named after its stored field.
[[nodiscard]] std::vector<ProductCustomFieldTableData> customFieldRows(
    const QString& productId, const std::vector<ProductCustomFieldValueEntity>& values,
    const QHash<QString, ProductCharacteristicSnapshot>& characteristics);

// Reads that never fail the caller: a failure is logged and the answer is built without it.
QCoro::Task<QHash<QString, ProductCharacteristicSnapshot>> loadCharacteristicMap(MarvoSqliteDatabase& db);
QCoro::Task<std::vector<ProductSupplierTableData>> supplierRows(MarvoSqliteDatabase& db, QString productId,
                                                                std::optional<QString> supplierId);
QCoro::Task<std::vector<ProductCategoryLinkTableData>> categoryLinks(MarvoSqliteDatabase& db, QString productId,
                                                                     std::vector<QString> categoryIds);

}  // namespace marvo::product_card
