/*
 * Fills in the import row for received stock and interprets the server's answer to an upload. A
 * caller tests hasVerdict to tell a result from an acknowledgement.
 */
#include "core/network/clients/product_import/product_import_dtos.h"

namespace marvo::product_import {

ProductImportItemDto ProductImportItemDto::attach(QString importItemId, QString productId, std::optional<QString> name,
                                                  std::optional<QString> sku, std::optional<QString> barcode,
                                                  QString supplierId, std::optional<Num> supplyPrice,
                                                  std::optional<Num> retailPrice, Num quantity) {
    ProductImportItemDto row;
    row.importItemId = std::move(importItemId);
    row.id = std::move(productId);
    row.operation = QStringLiteral("attach");
    // Assigning a QString makes the optional hold a value, so this field and the other blank ones
    // below differ from members left unset, such as wholesalePrice.
    row.productTypeId = QString();
    row.name = std::move(name);
    row.sku = std::move(sku);
    row.barcode = std::move(barcode);
    row.description = QString();
    row.brandId = QString();
    row.measurementUnitId = QString();
    row.supplierId = std::move(supplierId);
    row.supplyPrice = supplyPrice;
    row.retailPrice = retailPrice;
    row.measurementValue = quantity;
    return row;
}

// With an empty correlation_id and the message "abc" the result is "abc".
std::optional<QString> ProductImportAcceptResponse::responseCorrelationId() const {
    if (correlationId && !correlationId->isEmpty()) return correlationId;
    if (message && !message->isEmpty()) return message;
    return std::nullopt;
}

// An empty data object gives false, but an errors list under error counts even when it has no
// elements.
bool ProductImportAcceptResponse::hasVerdict() const {
    if (data && data->namesAnyList()) return true;
    return error && error->errors.has_value();
}

}  // namespace marvo::product_import
