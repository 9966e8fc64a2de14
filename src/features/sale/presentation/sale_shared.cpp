/*
 * Holds the state changes and failure handling that the sale's controllers have in common. A
 * failure can go three ways: to the log, to the `_errors` stream, and as text into the state, with
 * a notice where the cashier must read it. Other functions build whole states, either around a
 * stored order or for a new sale, and give up the order being left. The static ones work only on
 * their arguments, so controllers without a `SaleShared` of their own can call them.
 */
#include "features/sale/presentation/sale_shared.h"

#include <algorithm>

#include "core/database_sqlite/daos/sale_returnable.h"
#include "core/database_sqlite/db_exception.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_values.h"
#include "shared/data/sale_helpers.h"

namespace marvo {

using namespace sale_controller;

namespace sale_controller {

QCoro::Task<> finished() { co_return; }

// `error` must hold an exception, since rethrowing a null pointer is undefined. An already paid
// order gets its own text; anything else is swallowed by the second catch and worded by the
// general parser from the same pointer.
QString userText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PaidOrderException&) {
        return l10n(msgKey("SALE_ORDER_ALREADY_PAID"));
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(error);
}

}  // namespace sale_controller

const SaleState& SaleShared::state() const { return _screen.state(); }

QString SaleShared::orderId() const { return state().order.orderId.value_or(QString()); }
QString SaleShared::shopId() const { return state().user.currentShopId.value_or(QString()); }

bool SaleShared::settingsBool(const char* key, bool fallback) const {
    return _ports.settings.getBool(QString::fromLatin1(key)).value_or(fallback);
}

// Neither logs nor emits: the caller logs the failure itself and must emit `next` for the text to
// be seen.
void SaleShared::noteFailure(const QString& where, const std::exception_ptr& error, SaleState& next) {
    _errors.add(SaleControllerError{where, error});
    next.errorMessage = userText(error);
}

// The log line comes first because the pointer is moved into the stream afterwards.
void SaleShared::report(const QString& where, std::exception_ptr error) {
    Log::e(QStringLiteral("SaleBloc: ") + where, LogError(error));
    _errors.add(SaleControllerError{where, std::move(error)});
}

// `status` is a pointer to member, so one function can mark whichever request failed. A failed
// cart action takes the `actionFailed` route, which brings its own notice; among the others only a
// failed order creation shows one, the rest just change the state.
void SaleShared::fail(const SaleEmit& emit, const QString& where, RequestStatus SaleState::*status,
                      const std::exception_ptr& error) {
    report(where, error);
    if (status == &SaleState::orderActionStatus) {
        actionFailed(emit, emit.state(), userText(error));
        return;
    }
    auto next = emit.state();
    next.*status = RequestStatus::failure;
    next.errorMessage = userText(error);
    emit(next);
    // The sale has no order to sell on: the cashier reads why.
    if (status == &SaleState::createOrderStatus) emit.effect(SaleNotice{next.errorMessage, true, std::nullopt});
}

// `next` comes from the caller, so other changes, such as clearing a return, go out in the same
// emit as the failure.
void SaleShared::actionFailed(const SaleEmit& emit, SaleState next, const QString& message) {
    next.orderActionStatus = RequestStatus::failure;
    next.errorMessage = message;
    emit(next);
    // An empty message still marks the failure but shows no notice. A text of 80 characters passes
    // no value, one of 81 passes 600.
    if (!message.isEmpty()) emit.effect(SaleNotice{message, true, message.size() > 80 ? std::optional<int>(600) : std::nullopt});
}

DiscountLimitNotice SaleShared::newNotice(DiscountLimitViolation violation, const QStringList& names) {
    return DiscountLimitNotice{++_noticeSequence, violation, namesOf(names)};
}

// Takes over only the discount, items and total from the written order; everything else, such as
// the id and number, stays as in `base`.
SaleOrderEntity SaleShared::mergeOrder(SaleOrderEntity base, const SaleOrderEntity& written) {
    base.discountUnit = written.discountUnit;
    base.discountValue = written.discountValue;
    base.items = written.items;
    base.totalPrice = written.totalPrice;
    return base;
}

// The order is built from scratch, so nothing of the previous cart's order leaks in. A stored
// order without details gives an empty cart with no sellers. Without a customer the one in
// `current` stays.
SaleState SaleShared::withStoredOrder(SaleState current, const OrderEntity& stored,
                                      const std::optional<CustomerEntity>& customer, const QHash<QString, Num>& amounts) {
    SaleOrderEntity order;
    order.orderId = stored.id;
    order.orderNumber = stored.orderNumber;
    order.orderType = stored.orderType;
    if (customer) order.customerId = customer->id;
    if (const auto& detail = stored.orderDetail) {
        order.totalPrice = detail->totalPrice;
        order.comment = detail->comment;
        order.promoCodes = detail->promoCodes;
        if (detail->orderItems) order.items = mapOrderItemToEntity(*detail->orderItems, amounts, false);
    }
    std::vector<SaleSellerColour> sellers;
    for (const auto& line : order.items) {
        UserEntity seller;
        if (line.seller) {
            seller.id = line.seller->id;
            seller.name = line.seller->name;
            seller.firstName = line.seller->firstName;
            seller.lastName = line.seller->lastName;
        }
        // Lines without a seller, and those of the current user, add nobody to the list; the check
        // after it keeps one entry per seller.
        if (!seller.id || *seller.id == current.userId) continue;
        if (std::any_of(sellers.begin(), sellers.end(), [&](const SaleSellerColour& s) { return s.user == seller; }))
            continue;
        qint64 colour = 0;
        for (std::size_t i = 0; i < current.users.size(); ++i) {
            if (current.users[i].id == seller.id) {
                // The colour follows the seller's place in the user list and wraps at four: the
                // user at index 6 gets colour 2. A seller who isn't in the list keeps 0.
                colour = static_cast<qint64>(i) % kSellerColourCount;
                break;
            }
        }
        sellers.push_back({seller, colour});
    }
    current.order = order;
    if (customer) current.customer = *customer;
    current.sellers = sellers;
    // The total discount belonged to the cart being replaced, so it must not carry over to the
    // stored order.
    current.hasTotalDiscount = false;
    current.totalDiscount = 0;
    current.totalDiscountType.clear();
    return current;
}

void SaleShared::releaseLeftOrder(TillOrders& orders, bool isGrocerySale, const SaleOrderEntity& order) {
    // The quick sale keeps its cheques' orders itself; the till judges what it is given again.
    if (isGrocerySale) return;
    const QString id = order.orderId.value_or(QString());
    if (id.isEmpty()) return;
    // A return or an exchange the page lets go of is given back whatever it holds: until it is
    // paid it keeps its units from the sale's return list, for this page and every other.
    const bool takesBack = takesGoodsBack(order.orderType);
    // An order with no type counts as a sale. An empty sale is given back, a sale with two lines
    // is kept, and so is an empty order of another type that takes no goods back.
    if (!takesBack && (!order.items.empty() || (order.orderType && *order.orderType != QLatin1String("SALE")))) return;
    orders.leaveEmptyOrder(id);
}

// Starts from a default state and copies over what outlives a sale, so a new field of `SaleState`
// is reset unless it is added here. The old order is released before the emit, while the state
// still holds it.
void SaleShared::clearState(const SaleEmit& emit) {
    _returnableDebtAmount = 0;
    const auto& current = emit.state();
    releaseLeftOrder(current.order);
    SaleState next;
    next.getUserSelfStatus = current.getUserSelfStatus;
    next.user = current.user;
    next.shop = current.shop;
    next.loyaltyProgram = current.loyaltyProgram;
    next.cheques = current.cheques;
    next.cashBoxes = current.cashBoxes;
    next.users = current.users;
    next.permissions = current.permissions;
    next.financesEnabled = current.financesEnabled;
    // This switch and the user id are read from the settings again rather than copied, so a change
    // made during the last sale takes effect now.
    next.wholesaleSwitch = settingsBool("wholesale", false);
    next.userId = _ports.settings.get(QStringLiteral("userId")).value_or(QString());
    next.cashBoxStatus = current.cashBoxStatus;
    next.historyDevice = current.historyDevice;
    next.cashboxHasEpos = current.cashboxHasEpos;
    next.cashPaymentType = current.cashPaymentType;
    next.discountUnit = current.discountUnit;
    next.allowNegativeBalance = current.allowNegativeBalance;
    next.gs1Enabled = current.gs1Enabled;
    next.multipleBarcodesEnabled = current.multipleBarcodesEnabled;
    next.discountLimitSettings = current.discountLimitSettings;
    next.totalDiscountSyncToken = current.totalDiscountSyncToken;
    next.eposEnabled = current.eposEnabled;
    next.hasClosingRequest = current.hasClosingRequest;
    next.isOnline = current.isOnline;
    next.cashboxReconnectRequired = current.cashboxReconnectRequired;
    emit(next);
}

}  // namespace marvo
