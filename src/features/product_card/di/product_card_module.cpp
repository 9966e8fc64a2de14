/*
 * Builds the product card module with `settleProductRequestsInDoubt` as its in-doubt hook, which
 * is stored here and not run.
 */
#include "features/product_card/di/product_card_module.h"

#include "features/product_card/public/di/product_card_composition.h"

namespace marvo {

Module productCardModule() {
    Module module{.name = QStringLiteral("product card")};
    module.settleInDoubt = settleProductRequestsInDoubt;
    return module;
}

}  // namespace marvo
