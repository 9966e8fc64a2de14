/*
 * Reads and writes the settings as single values through the settings DAO, turning stored strings
 * into enums and back. General settings and price tag preferences are read together but written by
 * separate methods. A factory ties the DAO's lifetime to the repository's.
 */
#include "features/main_window/data/app_settings_repository_impl.h"

#include "core/database_sqlite/daos/device_settings_daos.h"

namespace marvo {

QCoro::Task<AppSettingsEntity> AppSettingsRepositoryImpl::getSettings() {
    AppSettingsEntity out;
    out.readScaleWeight = co_await _dao.readScaleWeight();
    const QString locale = co_await _dao.readLocaleCode();
    // An empty stored code leaves the entity's own default in place.
    if (!locale.isEmpty()) out.localeCode = locale;
    const QString printer = co_await _dao.readPrinterType();
    // Nothing stored counts as pdf, but an unknown name makes the whole read fail.
    if (printer == QLatin1String("xprinter")) out.printerType = PrinterType::xprinter;
    else if (printer.isEmpty() || printer == QLatin1String("pdf")) out.printerType = PrinterType::pdf;
    else throw UnknownPrinterTypeException();
    out.priceTagId = co_await _dao.readPriceTagId();
    const QString mode = co_await _dao.readPriceTagQuantityMode();
    // Anything but "manual", also an empty value, gives leftover.
    out.priceTagQuantityMode = mode == QLatin1String("manual") ? PriceTagQuantityMode::manual : PriceTagQuantityMode::leftover;
    co_return out;
}

QCoro::Task<> AppSettingsRepositoryImpl::updateSettings(AppSettingsEntity settings) {
    co_await _dao.writeReadScaleWeight(settings.readScaleWeight);
    co_await _dao.writeLocaleCode(settings.localeCode);
    co_await _dao.writePrinterType(settings.printerType == PrinterType::xprinter ? QStringLiteral("xprinter") : QStringLiteral("pdf"));
}

QCoro::Task<> AppSettingsRepositoryImpl::updatePriceTagPreferences(std::optional<QString> templateId,
                                                                  std::optional<PriceTagQuantityMode> mode) {
    // An absent argument leaves the stored value as it is, so it cannot be used to clear the id.
    if (templateId) co_await _dao.writePriceTagId(templateId);
    if (mode) co_await _dao.writePriceTagQuantityMode(*mode == PriceTagQuantityMode::manual ? QStringLiteral("manual") : QStringLiteral("leftover"));
}

std::shared_ptr<AppSettingsRepository> appSettingsRepositoryOver(std::shared_ptr<AppSettingsDao> dao) {
    struct Held {
        std::shared_ptr<AppSettingsDao> dao;
        AppSettingsRepositoryImpl repository;
    };
    // The returned pointer points to the repository but owns the whole Held, so the DAO lives as
    // long. The DAO must not be null.
    auto held = std::make_shared<Held>(Held{dao, AppSettingsRepositoryImpl(*dao)});
    return std::shared_ptr<AppSettingsRepository>(held, &held->repository);
}

}  // namespace marvo
