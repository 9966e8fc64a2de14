#pragma once

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "features/product_import/public/product_import_entities.h"

namespace marvo {

// The lines of a document an export writes, handed out a part at a time in line order: about
// `total` of them (those gone meanwhile are left out), `next` giving the next part, none once all
// are given. A failed read throws.
struct ProductImportLineReader {
    std::size_t total = 0;
    std::function<QCoro::Task<std::optional<std::vector<ProductImportLineEntity>>>()> next;
};

}  // namespace marvo
