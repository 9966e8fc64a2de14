/*
 * Helpers for the quick sale's controllers: they number and emit errors and notices, read settings
 * with a default for unset keys, and change one cheque of the current state.
 */
#include "features/quick_sale/presentation/grocery_shared.h"

#include "core/services/key_value_store/key_value_store.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

// The rising number keeps two identical errors in a row distinct.
void GroceryShared::raise(const GroceryEmit& emit, GroceryError error, std::optional<SaleProductEntity> product,
                          QString notAdded) {
    emit.effect(GroceryErrorRaised{error, ++_errorSequence, std::move(product), std::move(notAdded)});
}

void GroceryShared::notice(const GroceryEmit& emit, DiscountLimitViolation violation, QStringList names) {
    emit.effect(GroceryDiscountLimitNotice{++_noticeSequence, violation, std::move(names)});
}

// An unset key and a stored empty text look the same to the caller.
QString GroceryShared::setting(const char* key) const {
    return _settings.get(QString::fromLatin1(key)).value_or(QString());
}

std::optional<QString> GroceryShared::currentShopId() const { return _settings.get(QStringLiteral("currentShopId")); }

bool GroceryShared::allowNegativeBalance() const {
    return _settings.getBool(QStringLiteral("allowNegativeBalance")).value_or(false);
}

// Unset counts as online, whereas an unset negative balance setting counts as forbidden.
bool GroceryShared::online() const { return _settings.getBool(QStringLiteral("internetConnection")).value_or(true); }

void GroceryShared::sendAnalytics(const char* event, const char* subEvent) const {
    if (_live) _live->sendAnalytics(QString::fromLatin1(event), QString::fromLatin1(subEvent));
}

// `change` works on a copy: when it returns false, its edits are dropped and nothing is emitted.
// False also means that no cheque has this id.
bool withCheque(const GroceryEmit& emit, const QString& chequeId, const std::function<bool(GroceryChequeEntity&)>& change) {
    auto next = emit.state();
    const auto index = next.chequeIndexOf(chequeId);
    if (!index || !change(next.cheques[*index])) return false;
    emit(std::move(next));
    return true;
}

}  // namespace marvo
