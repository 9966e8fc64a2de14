#include "features/price_tags/di/price_tags_module.h"

#include "features/price_tags/di/price_tag_registration.h"

namespace marvo {

Module priceTagsModule() {
    Module module{.name = QStringLiteral("price tags")};
    module.session = registerPriceTagPrinting;
    return module;
}

}  // namespace marvo
