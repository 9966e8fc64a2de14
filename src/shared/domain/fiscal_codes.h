#pragma once

#include <QString>

#include <optional>

#include "shared/domain/sale_product_entity.h"

namespace marvo {

// A product's fiscal codes as its custom fields give them: the class code (ИКПУ, field
// "CLASS_CODE") and the package code ("PACKAGE_CODE_OFD"). The first field of the name that holds
// a code gives it, trimmed; a field with no value, an empty or a blank one holds none.
[[nodiscard]] std::optional<QString> fiscalClassCode(const std::optional<SaleProductEntity>& product);
[[nodiscard]] std::optional<QString> fiscalPackageCode(const std::optional<SaleProductEntity>& product);

// Whether the product can go on a fiscal receipt: it holds a class or a package code. The sale and
// the refund are refused without one, and a return of one cannot be exchanged on a fiscal cashbox.
[[nodiscard]] bool hasFiscalCode(const std::optional<SaleProductEntity>& product);

}  // namespace marvo
