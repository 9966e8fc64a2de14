#include "features/price_tags/data/app_settings_price_tag_choices.h"

#include "core/database_sqlite/daos/device_settings_daos.h"

namespace marvo {

QCoro::Task<std::optional<QString>> AppSettingsPriceTagChoices::templateId() {
    auto reading = _dao.readPriceTagId();
    std::optional<QString> id = co_await reading;
    co_return id;
}

QCoro::Task<PriceTagQuantityMode> AppSettingsPriceTagChoices::quantityMode() {
    auto reading = _dao.readPriceTagQuantityMode();
    const QString text = co_await reading;
    co_return parsePriceTagQuantityMode(text);
}

QCoro::Task<> AppSettingsPriceTagChoices::remember(std::optional<QString> templateId,
                                                   std::optional<PriceTagQuantityMode> mode) {
    if (templateId) {
        auto writing = _dao.writePriceTagId(templateId);
        co_await writing;
    }
    if (mode) {
        auto writing = _dao.writePriceTagQuantityMode(priceTagQuantityModeText(*mode));
        co_await writing;
    }
}

}  // namespace marvo
