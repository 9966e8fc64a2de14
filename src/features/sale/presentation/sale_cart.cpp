/*
 * Carries out the cart side of a sale: creating the order, writing lines, scanning barcodes, the
 * note and clearing. Manual adds and scans both end in addLine, which checks the price, waits for
 * an order if needed, writes the line and shows the answer. A scan first goes through several
 * lookups and yields either one line or an effect asking the cashier to choose. Failures come back
 * as Attempt values and are turned into messages for the cashier. Settings, services and the state
 * come from SaleShared, and the stock known per product is kept in _availableAmounts.
 */
#include "features/sale/presentation/sale_cart.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "features/till/public/till_values.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"

namespace marvo {

using namespace sale_controller;

SaleCart::SaleCart(SaleShared& shared)
    : _shared(shared),
      _lookups(shared.lookups()),
      _orders(shared.orders()),
      _references(shared.references()),
      _storage(shared.storage()),
      _availableAmounts(shared.availableAmounts()) {}

void SaleCart::setWholesale(const ChangeWholesaleSwitchEvent& e, const Emit& emit) {
    auto next = emit.state();
    next.wholesaleSwitch = e.value;
    emit(next);
    // The switch changes in the state at once and the save runs on its own, so the cashier does
    // not wait for storage.
    startDetached(_storage.setWholesale(e.value), QStringLiteral("SaleBloc wholesale"));
}

QCoro::Task<> SaleCart::setComment(SetCommentEvent event, Emit emit) {
    // The note goes with the order into its payment: a paid order's note is settled.
    if (!_shared.orderId().isEmpty()) {
        // attempt turns a failure into a value, so the lines after the wait can test it and show
        // it. An exception from guard itself is not caught here and ends the handler.
        auto checking = attempt(_orders.requireUnpaid(_shared.orderId()));
        const Attempt<void> checked = co_await emit.guard(std::move(checking));
        if (checked.failure) {
            _shared.fail(emit, QStringLiteral("set comment"), &SaleState::orderActionStatus, checked.failure);
            co_return;
        }
    }
    // Read after the check, so changes made to the order during the wait are kept.
    auto next = emit.state();
    next.order.comment = event.comment;
    emit(next);
}

// ---- Cart and scanning ----------------------------------------------------------------------

QCoro::Task<> SaleCart::clearItems(ClearItemsEvent e, Emit emit) {
    // The work sits in writeNoItems, so that a failure at any of its steps arrives here and is
    // shown in one place.
    auto running = attempt(writeNoItems(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    SaleShared::actionFailed(emit, emit.state(), userText(ran.failure));
}

QCoro::Task<> SaleCart::writeNoItems(ClearItemsEvent e, Emit emit) {
    const QString order = e.orderId.value_or(QString());
    auto itemsClearing = _orders.clearItems(order);
    auto written = co_await emit.guard(std::move(itemsClearing));
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // The merge brings in the order's other fields from the answer. The items are then emptied
    // explicitly, so the cart is empty whatever the merge kept.
    next.order.items.clear();
    next.sellers.clear();
    // The chosen seller belonged to the cleared lines' sale; with an empty one, lineRequest falls
    // back to the signed-in user's id from the settings.
    next.selectedSeller = UserEntity{};
    emit(next);
}

QCoro::Task<> SaleCart::createOrder(CreateOrderEvent e, Emit emit) {
    auto next = emit.state();
    // A grocery sale makes no order here and reports success straight away. writeLine has the
    // matching exception and does not wait for an order in such a sale.
    if (_shared.isGrocerySale()) {
        next.createOrderStatus = RequestStatus::success;
        next.orderActionStatus = RequestStatus::success;
        emit(next);
        co_return;
    }
    next.createOrderStatus = RequestStatus::inProgress;
    emit(next);
    // A payment the program stopped in comes first: its fiscal transaction may be registered, so
    // a new order for the same goods would give the customer's sale a second receipt.
    auto looking = attempt(_orders.unfinishedPayment());
    Attempt<std::optional<UnfinishedPayment>> looked = co_await emit.guard(std::move(looking));
    // A failed read does not stop the sale: it is logged and a new order is created as if no
    // interrupted payment had been found.
    if (looked.failure) Log::e(QStringLiteral("SaleBloc: interrupted payments could not be read"), LogError(looked.failure));
    // The value is an optional inside an optional. The outer one is empty after a failure, the
    // inner one when nothing is unfinished, and both become an empty result here.
    const std::optional<UnfinishedPayment> unfinished = looked.value.value_or(std::nullopt);
    if (unfinished) {
        // The stored order and its customer replace the current ones, and the method returns
        // without asking for a new order.
        next = _shared.withStoredOrder(emit.state(), unfinished->order, unfinished->customer);
        next.isOrderPostpone = false;
        next.resumedPayment = ResumedPayment{unfinished->order.orderNumber.value_or(QString()), unfinished->receiptIssued};
        next.createOrderStatus = RequestStatus::success;
        next.orderActionStatus = RequestStatus::success;
        // Emitted before the effect, so the screen that reacts to the resumed payment already
        // finds its order in the state.
        emit(next);
        // The cashier finishes the payment the program stopped in.
        emit.effect(*next.resumedPayment);
        co_return;
    }
    const QString historyId = e.historyId.value_or(QString());
    const QString shop = e.shopId.value_or(QString());
    auto orderCreation = _orders.createOrder(e.cashBoxId, historyId, shop);
    auto tracking = emit.track(
        &SaleState::createOrderStatus, std::move(orderCreation),
        [](SaleState& s, const SaleOrderEntity& created) {
            // Built from an empty order with just the id, number and type of the created one, so
            // lines, note and promo codes of the previous sale cannot carry over.
            SaleOrderEntity order;
            order.orderId = created.orderId;
            order.orderNumber = created.orderNumber;
            order.orderType = created.orderType;
            order.discountValue = Num(0);
            s.order = order;
            s.resumedPayment.reset();
            s.orderActionStatus = RequestStatus::success;
        },
        [this, emit](SaleState& s, const std::exception_ptr& error) {
            // Must run before the effect, which takes its text from s.errorMessage.
            _shared.noteFailure(QStringLiteral("create order"), error, s);
            // The sale has no order to sell on: the cashier reads why.
            emit.effect(SaleNotice{s.errorMessage, true, std::nullopt});
        },
        QStringLiteral("SaleBloc: create order"));
    co_await std::move(tracking);
}

// Waits until the state has an order id or the creation has failed. It returns nothing and does
// not throw for a failed creation, so the caller must read the order id again and may find it
// empty.
QCoro::Task<> SaleCart::untilAnOrderExists() {
    // Tested before listening, because if the order is already there or has already failed, no
    // further state change may come to end the wait.
    if (!_shared.orderId().isEmpty() || _shared.state().createOrderStatus == RequestStatus::failure) co_return;
    Completer<void> made;
    // watch has to stay in scope until the wait below is over, as it holds the listener that
    // completes it.
    auto watch = _shared.screen().stream().listen([made](const SaleState& s) {
        if (!s.order.orderId.value_or(QString()).isEmpty() || s.createOrderStatus == RequestStatus::failure) made.complete();
    });
    auto waiting = made.future();
    co_await std::move(waiting);
}

QCoro::Task<> SaleCart::addItem(AddItemEvent e, Emit emit) {
    // addToLine is not set here, while the scanning paths set it to true. The quantity comes from
    // the event's measurementValue.
    LineChange change;
    change.productId = e.productId;
    change.quantity = e.measurementValue.toDouble();
    change.availableAmount = e.availableAmount.toDouble();
    change.isMarked = e.isMarked;
    change.freePrice = e.freePrice;
    // An absent price stays absent rather than becoming 0, so the request can tell no price from a
    // price of zero.
    if (e.price) change.price = e.price->toDouble();
    change.sortByLastAdd = e.sortByLastAdd;
    change.codes = e.codes;
    auto lineWrite = addLine(std::move(change), std::move(emit));
    co_await std::move(lineWrite);
}

QCoro::Task<> SaleCart::addLine(LineChange change, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    // Stored before the write, since _orders.addItem is given this map along with the request.
    _availableAmounts.insert(change.productId, Num(change.availableAmount));
    const bool allowNegative = _shared.settingsBool("allowNegativeBalance", false);
    // Logged before the write because change is moved into writeLine below and must not be read
    // after that.
    Log::d(QStringLiteral("_onAddItem: productId=%1, measurementValue=%2, availableAmount=%3, allowNegativeBalance=%4")
               .arg(change.productId)
               .arg(change.quantity)
               .arg(change.availableAmount)
               .arg(allowNegative ? QStringLiteral("true") : QStringLiteral("false")));
    auto writing = attempt(writeLine(std::move(change), allowNegative, emit));
    const Attempt<void> written = co_await emit.guard(std::move(writing));
    // Success is shown inside writeLine; just a failure is left to handle here.
    if (written.failure) lineWriteFailed(emit, written.failure);
}

// The order of steps matters: the price check comes first, so a refused price neither waits for an
// order nor writes anything. The request is prepared next, and the order id is filled in last.
QCoro::Task<> SaleCart::writeLine(LineChange change, bool allowNegative, Emit emit) {
    LinePrice asked{change.price, std::nullopt, change.freePrice.value_or(false)};
    auto pricing = checkedLinePrice(change.productId, asked, emit);
    const std::optional<LinePrice> priced = co_await std::move(pricing);
    if (!priced) co_return;  // refused: the cashier has been told why
    // Seller and wholesale price are fixed from the state as it is now, before any wait for the
    // order.
    AddItemRequest request = lineRequest(change, *priced, allowNegative, emit.state());
    if (_shared.orderId().isEmpty() && !_shared.isGrocerySale()) {
        // Right after a payment the next sale's order is still being made (the page asks for it
        // once the shift gate is through): a product scanned in that moment waits for the order
        // instead of failing on a missing one.
        auto made = untilAnOrderExists();
        co_await emit.guard(std::move(made));
    }
    // Read after the wait, since the id may not have existed when the request was built.
    request.orderId = _shared.orderId();
    auto lineWrite = _orders.addItem(std::move(request), _availableAmounts);
    auto written = co_await emit.guard(std::move(lineWrite));
    Log::d(QStringLiteral("_onAddItem success: items.length=%1").arg(written.items.size()));
    auto showing = showWrittenLine(std::move(written), *priced, emit);
    co_await std::move(showing);
}

// Decides at which price the line may be written. An empty result means the price was refused and
// the cashier informed; otherwise the price comes back unchanged or corrected, with a notice when
// it was corrected.
QCoro::Task<std::optional<SaleCart::LinePrice>> SaleCart::checkedLinePrice(QString productId, LinePrice asked, Emit emit) {
    // Only a free price above zero is checked. A normal price, a missing one or a free price of 0
    // is returned as asked.
    if (!asked.freePrice || !asked.price || *asked.price <= 0) co_return asked;
    auto freePriceCheck = checkFreePrice(productId, *asked.price);
    auto decision = co_await emit.guard(std::move(freePriceCheck));
    if (auto* rejected = std::get_if<DiscountRejected>(&decision)) {
        auto next = emit.state();
        // The refusal reaches the cashier as a notice, so the action ends as success; otherwise
        // the inProgress set by addLine would remain.
        next.orderActionStatus = RequestStatus::success;
        emit.effect(_shared.newNotice(rejected->violation, rejected->productNames));
        emit(next);
        co_return std::nullopt;
    }
    if (auto* clamped = std::get_if<DiscountClamped>(&decision)) {
        // The line is still written, at the nearest value the check allows. If 70 was asked and
        // the check answers 80, the line gets 80. The notice travels with the price and is shown
        // after the write, so a failed write does not announce a corrected price.
        asked.price = clamped->value;
        asked.notice = _shared.newNotice(DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
    }
    co_return asked;
}

AddItemRequest SaleCart::lineRequest(const LineChange& change, const LinePrice& priced, bool allowNegative,
                                     const SaleState& current) const {
    // A product already in the cart keeps the price kind of its last line. If that line has
    // usedWholesalePrice false and the switch is now on, the request still says false; the switch
    // decides for a new product or a line without the flag.
    const auto* existing = lineOf(current.order, change.productId);
    const bool wholesale = existing && existing->usedWholesalePrice ? *existing->usedWholesalePrice
                                                                    : current.wholesaleSwitch;
    // The seller chosen on the screen comes first, then the stored userId; with neither, the id is
    // an empty string.
    QString seller = current.selectedSeller.id.value_or(QString());
    if (seller.isEmpty()) seller = _shared.settings().get(QStringLiteral("userId")).value_or(QString());
    AddItemRequest request;
    request.productId = change.productId;
    request.sellerId = seller;
    request.quantity = change.quantity;
    request.addToLine = change.addToLine;
    request.allowNegativeBalance = allowNegative;
    request.markingCodes = change.codes;
    request.price = priced.price;
    request.freePrice = priced.freePrice;
    request.usedWholesalePrice = wholesale;
    return request;
}

QCoro::Task<> SaleCart::showWrittenLine(SaleOrderEntity written, LinePrice priced, Emit emit) {
    // A line with its own free price and a discount on the whole receipt are not kept together:
    // the receipt discount is removed. A free price of 150 added under a 10 percent discount
    // leaves the line at 150 and totalDiscount at 0.
    if (emit.state().hasTotalDiscount && priced.freePrice && priced.price.value_or(0) > 0) {
        auto discountClearing = _orders.clearOrderTotalDiscount(_shared.orderId(), _availableAmounts);
        auto cleared = co_await emit.guard(std::move(discountClearing));
        auto next = emit.state();
        // The answer to the clearing was made after the line was written, so it is merged in place
        // of the earlier written order.
        next.order = SaleShared::mergeOrder(next.order, cleared);
        next.orderActionStatus = RequestStatus::success;
        next.hasTotalDiscount = false;
        next.totalDiscount = 0;
        // The type is cleared as well, and the return below skips the step that would send the
        // receipt discount again.
        next.totalDiscountType.clear();
        if (priced.notice) emit.effect(*priced.notice);
        emit(next);
        co_return;
    }
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    next.orderActionStatus = RequestStatus::success;
    if (priced.notice) emit.effect(*priced.notice);
    emit(next);
    // A percentage type is enough even when hasTotalDiscount is false.
    if (next.hasTotalDiscount || next.totalDiscountType == QLatin1String(kPercentage)) {
        // The receipt discount is applied again to the changed cart.
        const bool empty = next.order.items.empty();
        // With lines in the cart the present type and value go out again, so 10 percent is sent as
        // 10 and worked out on the new cart. An empty cart sends 0 percent, which leaves no amount
        // behind.
        _shared.send(SetTotalDiscountEvent{empty ? text(kPercentage) : next.totalDiscountType,
                                  Num(empty ? 0.0 : next.totalDiscount), true, ChequeDiscountTrigger::cartChanged});
    }
}

// Rethrows the stored exception to sort it by type: too little stock, a database failure, or
// anything else. Each branch ends the inProgress status that addLine set.
void SaleCart::lineWriteFailed(const Emit& emit, const std::exception_ptr& failure) {
    // What the cashier reads depends on the kind of the failure.
    try {
        std::rethrow_exception(failure);
    } catch (const NotEnoughProductException& e) {
        _shared.report(QStringLiteral("add item"), failure);
        Log::d(QStringLiteral("_onAddItem caught: type=NotEnoughProductException, message=") + e.message());
        _references.sendAnalytics(QStringLiteral("new_sale_not_enough_product"));
        // The message includes the amount that is still available, taken from the exception.
        SaleShared::actionFailed(emit, emit.state(), Localization::text(QString::fromLatin1(msgKey("PRODUCT_QUANTITY_EXCEEDS_STOCK")), {{QStringLiteral("value"), e.available()}}));
    } catch (const DbException& e) {
        _shared.report(QStringLiteral("add item"), failure);
        Log::d(QStringLiteral("_onAddItem caught: type=DbException, message=") + e.message());
        // A paid order is a kind of DbException and is recognised by the cast to get a translated
        // text; other database failures show their own message.
        SaleShared::actionFailed(emit, emit.state(), dynamic_cast<const PaidOrderException*>(&e) ? l10n(msgKey("SALE_ORDER_ALREADY_PAID")) : e.message());
    } catch (...) {
        _shared.fail(emit, QStringLiteral("add item"), &SaleState::orderActionStatus, failure);
    }
}

// What a scanned code matched, in the order the lookups ran.
struct SaleCart::BarcodeMatches {
    QString shop;
    // The amount read out of the code itself. It is used for a scale lookup hit, or when both
    // flags below are true.
    double scaleQuantity = 0;
    bool isScaleBarcode = false;
    bool scaleQuantityAllowed = false;
    std::vector<SaleProductEntity> candidates;
    std::optional<BarcodeSearchResult> scaleHit;
    BarcodeSearchResult byBarcode;
    BarcodeSearchResult byAdditional;

    // Joins the results of several lookups without repeating a product id; the first entry found
    // is kept. Products 7 and then 7 and 9 give 7 and 9, so one product found by two lookups still
    // counts as a single match.
    void append(const std::vector<SaleProductEntity>& products) {
        for (const auto& p : products)
            if (std::none_of(candidates.begin(), candidates.end(),
                             [&](const SaleProductEntity& c) { return c.id == p.id; }))
                candidates.push_back(p);
    }
};

QCoro::Task<> SaleCart::addByBarcode(AddByBarcode e, Emit emit) {
    const QString code = e.barcode;
    // A blank scan ends here without touching the state. Other codes are looked up as scanned,
    // with any surrounding spaces.
    if (code.trimmed().isEmpty()) co_return;
    auto reading = attempt(scannedLine(code, emit));
    Attempt<std::optional<LineChange>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("add by barcode error"), LogError(read.failure));
        SaleShared::actionFailed(emit, emit.state(), userText(read.failure));
        co_return;
    }
    // Scans run one after another and each adds its amount to the stored line inside the write.
    if (!*read.value) co_return;
    // The outer optional holds the result of the attempt and the inner one the line, hence the
    // double dereference. Both were tested above.
    auto lineWrite = addLine(std::move(**read.value), emit);
    co_await std::move(lineWrite);
}

// Turns a code into a line by the number of different products found: one gives a line, two or
// more ask the cashier, none tries the wider lookup. An empty result means the cashier has been
// asked or told something and there is nothing to write.
QCoro::Task<std::optional<SaleCart::LineChange>> SaleCart::scannedLine(QString code, Emit emit) {
    auto lookup = lookUpBarcode(code, emit);
    const BarcodeMatches matches = co_await std::move(lookup);
    if (matches.candidates.size() == 1) co_return singleMatchLine(matches, emit);
    if (matches.candidates.size() >= 2) {
        auto next = emit.state();
        // Nothing has been added yet, so the action does not end as success; the choice on the
        // screen has to start a new add.
        next.orderActionStatus = RequestStatus::failure;
        emit(next);
        emit.effect(ChooseSameBarcodeProduct{matches.candidates, next.wholesaleSwitch});
        co_return std::nullopt;
    }
    auto anyLookup = lineFromAnyBarcode(code, matches.shop, emit);
    co_return co_await std::move(anyLookup);
}

// Runs the lookups in a fixed order: exact, scale, barcode, additional barcode. The candidates are
// appended in that order too, so a product found by scale comes first.
QCoro::Task<SaleCart::BarcodeMatches> SaleCart::lookUpBarcode(QString code, Emit emit) {
    BarcodeMatches matches;
    matches.shop = _shared.shopId();
    const QString shop = matches.shop;
    auto exactMatches = _lookups.getByBarcode(code, shop);
    auto exact = co_await emit.guard(std::move(exactMatches));
    const QString scales = text(SaleBloc::kScalesApplicationId);
    auto scalesCheck = _lookups.isApplicationActive(scales);
    const bool scalesActive = co_await emit.guard(std::move(scalesCheck));
    const auto scale = SaleHelpers::getScaleInfosFromScaleBarcode(code);
    matches.scaleQuantity = std::visit([](auto q) { return static_cast<double>(q); }, scale.quantity);
    matches.isScaleBarcode = scale.isScaleBarcode;
    // The exact lookup serves just this decision. One product with a scalePlu of 12 allows the
    // amount from the code, one without a scalePlu does not; no product allows it, two or more do
    // not.
    matches.scaleQuantityAllowed = exact.size() == 1 ? exact.front().scalePlu.value_or(0) >= 1 : exact.empty();
    // A code that looks like a scale code is searched as one only while the scales application is
    // active. Otherwise scaleHit stays empty, which singleMatchLine tests.
    if (scale.isScaleBarcode && scalesActive) {
        auto scaleLookup = _lookups.searchByScaleCode(_shared.orderId(), scale.scaleCode, matches.scaleQuantity, shop);
        matches.scaleHit = co_await emit.guard(std::move(scaleLookup));
        matches.append(matches.scaleHit->products);
    }
    auto barcodeLookup = _lookups.searchByBarcode(code, _shared.orderId(), shop);
    matches.byBarcode = co_await emit.guard(std::move(barcodeLookup));
    auto additionalBarcodeLookup = _lookups.searchByAdditionalBarcode(code, _shared.orderId(), shop);
    matches.byAdditional = co_await emit.guard(std::move(additionalBarcodeLookup));
    matches.append(matches.byBarcode.products);
    matches.append(matches.byAdditional.products);
    co_return matches;
}

// Makes a line from a lookup result. The quantity is the amount to add, not the new total: with 2
// in the cart, a scan of one piece passes 1 with addToLine set. Without an item the product id is
// empty.
SaleCart::LineChange SaleCart::lineFromMatch(const std::optional<SaleOrderItemEntity>& item, double added,
                                             const std::vector<SaleProductEntity>& candidates) const {
    LineChange c;
    c.productId = item && item->productId ? *item->productId : QString();
    c.quantity = added;
    c.addToLine = true;
    // The stock the lookup just read; a line whose stock stayed unknown could never be stepped up.
    c.availableAmount = real(_availableAmounts.value(c.productId));
    for (const auto& found : candidates)
        if (found.id == c.productId && found.totalActiveMeasurementValue)
            c.availableAmount = found.totalActiveMeasurementValue->toDouble();
    if (item && item->product) c.isMarked = item->product->isMarked;
    if (item) {
        // Price and free price flag of the found item are carried over, so a scanned line with a
        // free price passes the same check in checkedLinePrice as a typed one.
        c.freePrice = item->freePrice;
        if (item->price) c.price = item->price->toDouble();
    }
    c.sortByLastAdd = true;
    return c;
}

std::optional<SaleCart::LineChange> SaleCart::singleMatchLine(const BarcodeMatches& matches, const Emit& emit) {
    // A scale hit takes precedence and uses the amount from the code, without the marking code
    // step below.
    if (matches.scaleHit && !matches.scaleHit->products.empty())
        return lineFromMatch(matches.scaleHit->item, matches.scaleQuantity, matches.candidates);
    // The item must come from the lookup that found the product, so the additional barcode's item
    // is used when the plain search returned no products.
    const auto& item = !matches.byBarcode.products.empty() ? matches.byBarcode.item : matches.byAdditional.item;
    const QString productId = item && item->productId ? *item->productId : QString();
    const auto* inCart = lineOf(emit.state().order, productId);
    const bool hasCodes = inCart && inCart->markingCodes && !inCart->markingCodes->empty();
    const bool marked = item && item->product && item->product->isMarked.value_or(false);
    // Codes are asked for when the product is marked and either ePOS is on or its line in the cart
    // already has codes. A marked product with ePOS off and no codes in the cart is added
    // directly, as is an unmarked one.
    if ((!emit.state().eposEnabled && !hasCodes) || !marked) {
        // If the code carries 1.25 and the amount is allowed, 1.25 is added; in other cases one
        // piece.
        const bool byScale = matches.isScaleBarcode && matches.scaleQuantityAllowed;
        return lineFromMatch(item, byScale ? matches.scaleQuantity : 1.0, matches.candidates);
    }
    // The screen asks for the marking codes and answers with an AddItemEvent.
    emit.effect(AskMarkingCodes{matches.candidates.front()});
    return std::nullopt;
}

// The last attempt, used when the other lookups found nothing. One product becomes a line of
// quantity 1, several are offered for choice, and none leads to an offer to make or link a card,
// or to a message that the product is not in the catalog.
QCoro::Task<std::optional<SaleCart::LineChange>> SaleCart::lineFromAnyBarcode(QString code, QString shop, Emit emit) {
    auto anyBarcodeLookup = _lookups.getByAnyBarcode(code, shop);
    auto any = co_await emit.guard(std::move(anyBarcodeLookup));
    if (any.size() == 1) {
        // This lookup returns products rather than order items, so no price is set and the request
        // goes out without one.
        LineChange c;
        c.productId = any.front().id.value_or(QString());
        c.quantity = 1;
        c.addToLine = true;
        c.availableAmount = real(any.front().totalActiveMeasurementValue);
        c.isMarked = any.front().isMarked;
        c.sortByLastAdd = true;
        co_return c;
    }
    auto next = emit.state();
    const bool canCreate = next.isActive(QStringLiteral("product-create"));
    // Linking a code to an existing product needs the edit right, several barcodes per product and
    // a connection; a missing internetConnection setting counts as connected.
    const bool canLink = next.isActive(QStringLiteral("product-edit")) && next.multipleBarcodesEnabled &&
                         _shared.settingsBool("internetConnection", true);
    // The message is the end for the cashier unless quick creation and GS1 are both on and at
    // least one of the two rights applies. With the create right alone, the offer below is still
    // made.
    if (any.empty() && !(_references.isSalesQuickCreateProductEnabled() && next.gs1Enabled && (canCreate || canLink))) {
        SaleShared::actionFailed(emit, std::move(next), l10n(msgKey("PRODUCT_DOES_NOT_EXIST_IN_CATALOG")));
        co_return std::nullopt;
    }
    // Set for both effects below, as no line has been written in either case.
    next.orderActionStatus = RequestStatus::failure;
    emit(next);
    if (any.empty()) {
        emit.effect(OfferProductCard{code});  // a card may be made or linked for it
    } else {
        emit.effect(ChooseSameBarcodeProduct{any, next.wholesaleSwitch});
    }
    co_return std::nullopt;
}

}  // namespace marvo
