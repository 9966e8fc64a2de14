/*
 * Finds both codes through one scan of the product's custom fields, codeOf, so they share the same
 * rules for trimming and for skipping fields.
 */
#include "shared/domain/fiscal_codes.h"

namespace marvo {

namespace {

std::optional<QString> codeOf(const std::optional<SaleProductEntity>& product, QLatin1String systemName) {
    if (!product || !product->customFields) return std::nullopt;
    for (const auto& field : *product->customFields) {
        if (field.customFieldSystemName.value_or(QString()) != systemName) continue;
        const QString code = field.customFieldValue.value_or(QString()).trimmed();
        // A blank match does not end the search: with CLASS_CODE fields holding "  " and then "
        // 123 ", the result is "123".
        if (!code.isEmpty()) return code;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> fiscalClassCode(const std::optional<SaleProductEntity>& product) {
    return codeOf(product, QLatin1String("CLASS_CODE"));
}

std::optional<QString> fiscalPackageCode(const std::optional<SaleProductEntity>& product) {
    return codeOf(product, QLatin1String("PACKAGE_CODE_OFD"));
}

bool hasFiscalCode(const std::optional<SaleProductEntity>& product) {
    return fiscalClassCode(product) || fiscalPackageCode(product);
}

}  // namespace marvo
