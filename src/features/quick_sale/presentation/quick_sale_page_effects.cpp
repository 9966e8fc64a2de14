#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <utility>

#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/quick_sale/presentation/quick_sale_page.h"

#include <utility>
#include "features/quick_sale/presentation/quick_sale_sections.h"
#include "features/quick_sale/presentation/same_barcode_chooser.h"
#include "features/till/public/discount_limit_errors.h"
#include "features/till/public/presentation/receipt_print_question.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

// The quick-sale page's reactions to the controllers' effects (the cheques' and their checkout's),
// the sheets it opens over the cart and the menu's flows.

namespace marvo {

namespace {

constexpr int kStockNoticeWidth = 650;

// The fixed texts of the errors the page tells; none: no notice here.
const char* quickSaleErrorText(GroceryError error) {
    switch (error) {
    case GroceryError::postponeCannotCreate: return "GROCERY_POSTPONE_FAILED";
    case GroceryError::chequeCannotCreate: return "GROCERY_EMPTY_CHEQUE_ALREADY_CREATED";
    case GroceryError::orderCannotUpdate: return "GROCERY_ORDER_UPDATE_FAILED";
    case GroceryError::cannotExchange: return "GROCERY_CANNOT_EXCHANGE_PRODUCT";
    case GroceryError::marvoPayExchangeNotAllowed: return "MARVO_PAY_EXCHANGE_NOT_ALLOWED";
    case GroceryError::orderAlreadyInCheque: return "GROCERY_ORDER_ALREADY_IN_CHEQUE";
    case GroceryError::postponeCannotEdit: return "GROCERY_POSTPONED_EDIT_UNAVAILABLE";
    case GroceryError::markingNotSupportedForScalable: return "GROCERY_MARKING_NOT_SUPPORTED_FOR_SCALABLE";
    case GroceryError::marvoPayFullReturnOnly: return "MARVO_PAY_REFUND_FULL_ONLY";
    case GroceryError::orderCannotRestore: return "GROCERY_ORDER_RESTORE_FAILED";
    case GroceryError::manualDiscountNotAllowed: return "GROCERY_MANUAL_DISCOUNT_NO_ACCESS";
    default: return nullptr;
    }
}

QString productUnit(const SaleProductEntity& product) {
    return product.measurementUnit ? product.measurementUnit->shortName.value_or(QString()) : QString();
}

const SaleOrderItemEntity* lineIn(const GroceryChequeEntity& cheque, const QString& lineId, bool returned) {
    const auto& lines = returned ? cheque.returnItems : cheque.items;
    for (const auto& l : lines)
        if (l.id.value_or(QString()) == lineId) return &l;
    return nullptr;
}

}  // namespace

void QuickSalePage::notify(const QString& text, bool error, std::optional<int> width) {
    AppFlashBar::show(this, text, error ? FlashBarType::error : FlashBarType::success, width);
}

void QuickSalePage::onEffect(const GroceryEffect& effect) {
    if (const auto* raised = std::get_if<GroceryErrorRaised>(&effect)) return onError(*raised);
    if (std::holds_alternative<GroceryProductAdded>(effect)) {
        if (_page == QuickSaleLeftPage::products && !searchEdit()->hasFocus()) searchEdit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const auto* ask = std::get_if<GroceryConfirmLineDelete>(&effect)) {
        // Only over the products, with nothing typed when the key came: a Backspace while typing
        // edits the search. An empty search field, focused as a scan leaves it, has nothing to edit.
        if (!std::exchange(_lineDeleteAsked, false)) return;
        return _tasks.start(confirmLineDelete(*ask), QStringLiteral("QuickSalePage: delete line"));
    }
    if (const auto* notice = std::get_if<GroceryDiscountLimitNotice>(&effect))
        return notify(discountLimitMessage(notice->violation, notice->productNames), true, kStockNoticeWidth);
    if (const auto* postponed = std::get_if<GroceryPostponed>(&effect)) return afterPostponed(*postponed);
    if (const auto* open = std::get_if<GroceryOpenLineSheet>(&effect)) {
        if (!searchEdit()->text().isEmpty()) return;
        return _tasks.start(openLineSheet(open->chequeId, open->lineId, false), QStringLiteral("QuickSalePage: line sheet"));
    }
    if (const auto* request = std::get_if<GroceryMarkingRequested>(&effect))
        return _tasks.start(askCodes(*request), QStringLiteral("QuickSalePage: marking codes"));
    if (const auto* request = std::get_if<GroceryTapCodesRequested>(&effect))
        return _tasks.start(askTapCodes(*request), QStringLiteral("QuickSalePage: marking codes"));
    if (const auto* unknown = std::get_if<GroceryUnknownBarcode>(&effect))
        return _tasks.start(unknownBarcode(*unknown), QStringLiteral("QuickSalePage: unknown barcode"));
}

void QuickSalePage::onError(const GroceryErrorRaised& raised) {
    if (!raised.notAdded.isEmpty()) return notAdded(raised);
    if (raised.error == GroceryError::quantityExceeded) {
        const GroceryState& s = controller().state();
        if (raised.product) {
            const double left = grocery_stock::availableAfterCart(s.cheques, *raised.product);
            notify(Localization::text(QStringLiteral("GROCERY_CART_QUANTITY_EXCEEDS_STOCK"), {{QStringLiteral("value"), FormatNumber::formatNumber(left)}, {QStringLiteral("unit"), productUnit(*raised.product)}}),
                   true, kStockNoticeWidth);
            clearQuantityErrorLater(raised.product->id.value_or(QString()));
            return;
        }
        const auto* cheque = s.activeCheque();
        if (!cheque || s.selectedItemIndex < 0 || s.selectedItemIndex >= static_cast<int>(cheque->items.size())) return;
        const auto& line = cheque->items[static_cast<std::size_t>(s.selectedItemIndex)];
        const SaleProductEntity product = line.product.value_or(SaleProductEntity{});
        const QString unit = productUnit(product).isEmpty() ? l10n("GROCERY_UNIT_PCS") : productUnit(product);
        notify(Localization::text(QStringLiteral("GROCERY_CART_QUANTITY_EXCEEDS_STOCK"), {{QStringLiteral("value"), FormatNumber::formatNumber(valueOf(line.availableMeasurementValue))},
                     {QStringLiteral("unit"), unit}}),
               true, kStockNoticeWidth);
        clearQuantityErrorLater(product.id.value_or(QString()));
        return;
    }
    if (raised.error == GroceryError::notExistingProduct) return notify(l10n("PRODUCT_NOT_FOUND_IN_CATALOG"), true);
    if (raised.error == GroceryError::duplicateProducts)
        return _tasks.start(chooseSameBarcode(), QStringLiteral("QuickSalePage: same-barcode chooser"));
    if (const char* text = quickSaleErrorText(raised.error)) notify(l10n(text), true);
}

// A held scan (made while the last sale closed) that no cheque took: told by its code, since the
// cashier scanned it a while ago, with the reason when there is one.
void QuickSalePage::notAdded(const GroceryErrorRaised& raised) {
    QString text = Localization::text(QStringLiteral("GROCERY_SCAN_NOT_ADDED"), {{QStringLiteral("code"), raised.notAdded}});
    QString why;
    if (raised.error == GroceryError::quantityExceeded && raised.product) {
        const double left = grocery_stock::availableAfterCart(controller().state().cheques, *raised.product);
        why = Localization::text(QStringLiteral("GROCERY_CART_QUANTITY_EXCEEDS_STOCK"),
                                 {{QStringLiteral("value"), FormatNumber::formatNumber(left)},
                                  {QStringLiteral("unit"), productUnit(*raised.product)}});
        clearQuantityErrorLater(raised.product->id.value_or(QString()));
    } else if (raised.error == GroceryError::notExistingProduct) {
        why = l10n("PRODUCT_NOT_FOUND_IN_CATALOG");
    } else if (const char* key = quickSaleErrorText(raised.error)) {
        why = l10n(key);
    }
    if (!why.isEmpty()) text += u'\n' + why;
    notify(text, true, kStockNoticeWidth);
}

void QuickSalePage::clearQuantityErrorLater(const QString& productId) {
    if (productId.isEmpty()) return;
    // The timer belongs to the page: once the page is gone it fires no more.
    _timers.push_back(TimerSource::instance().singleShot(std::chrono::seconds(1), [this, productId] {
        _controllers.lines->add(GroceryClearQuantityErrorEvent{productId});
    }));
}

QCoro::Task<> QuickSalePage::confirmLineDelete(GroceryConfirmLineDelete ask) {
    const auto covered = _gate->cover();
    auto asking = confirmLineDeletion(this);
    const bool confirmed = co_await _tasks.guard(std::move(asking));
    if (confirmed) _controllers.lines->add(GroceryDeleteLineEvent{ask.chequeId, ask.lineId});
}

QCoro::Task<> QuickSalePage::clearCheque() {
    const auto* cheque = controller().state().activeCheque();
    if (!cheque) co_return;
    const QString chequeId = cheque->chequeId;
    const auto covered = _gate->cover();
    auto asking = confirmChequeClearing(this);
    const bool confirmed = co_await _tasks.guard(std::move(asking));
    if (confirmed) controller().add(GroceryDeleteChequeEvent{chequeId, false});
}

namespace {

// Lowers one of the page's flags as the coroutine that raised it ends, unless the page went
// first: a guarded await ends its coroutine after the page is gone.
struct FlagReset {
    QPointer<QuickSalePage> page;
    bool* flag;
    ~FlagReset() {
        if (page) *flag = false;
    }
};

}  // namespace

QCoro::Task<> QuickSalePage::askCodes(GroceryMarkingRequested request) {
    if (!_host.markingCodes || !request.item.product || _markingOpen) co_return;
    _markingOpen = true;
    const FlagReset open{this, &_markingOpen};
    const auto covered = _gate->cover();
    QStringList seed(request.seedCodes.begin(), request.seedCodes.end());
    auto asking = _host.markingCodes(this, *request.item.product, seed, false);
    const std::optional<QStringList> codes = co_await _tasks.guard(std::move(asking));
    if (!codes || codes->isEmpty()) co_return;
    const auto* cheque = controller().state().activeCheque();
    // The cashier moved to another cheque meanwhile: the codes are dropped.
    if (!cheque || cheque->chequeId != request.chequeId) co_return;
    const std::vector<QString> list(codes->begin(), codes->end());
    const QString productId = request.item.product->id.value_or(QString());
    for (std::size_t i = 0; i < cheque->items.size(); ++i) {
        const auto& line = cheque->items[i];
        if (line.product && line.product->id.value_or(QString()) == productId) {
            _controllers.lines->add(GroceryUpdateQuantityEvent{cheque->chequeId, line.id.value_or(QString()), static_cast<double>(list.size()),
                                                        false, 0.0, list});
            searchEdit()->setFocus(Qt::OtherFocusReason);
            co_return;
        }
    }
    SaleOrderItemEntity line = request.item;
    line.measurementValue = Num(static_cast<double>(list.size()));
    line.markingCodes = list;
    _controllers.lines->add(GroceryAddProductEvent{line, false, static_cast<double>(list.size()), list});
    searchEdit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> QuickSalePage::askTapCodes(GroceryTapCodesRequested request) {
    if (!_host.markingCodes || _markingOpen) co_return;
    _markingOpen = true;
    const FlagReset open{this, &_markingOpen};
    const auto covered = _gate->cover();
    QStringList seed(request.seedCodes.begin(), request.seedCodes.end());
    auto asking = _host.markingCodes(this, request.product, seed, false);
    const std::optional<QStringList> codes = co_await _tasks.guard(std::move(asking));
    if (!codes || codes->isEmpty()) co_return;
    _controllers.lines->add(GroceryTapProductEvent{request.product, std::vector<QString>(codes->begin(), codes->end())});
}

QCoro::Task<> QuickSalePage::chooseSameBarcode() {
    const GroceryState& s = controller().state();
    const bool wholesale = s.wholeSaleEnabled;
    auto products = s.productsWithSameBarcode.value_or(std::vector<SaleProductEntity>{});
    if (products.empty()) co_return;
    const auto covered = _gate->cover();
    auto asking = chooseSameBarcodeProduct(this, std::move(products), wholesale);
    const std::optional<SaleProductEntity> chosen = co_await _tasks.guard(std::move(asking));
    if (!chosen) co_return;
    // One unit, or the weight the scale code carried.
    const auto line = grocery_stock::toCartLine(*chosen, valueOf(chosen->totalActiveMeasurementValue), 1, wholesale);
    std::optional<double> weighed;
    if (valueOf(chosen->measurementValue) > 0) weighed = valueOf(chosen->measurementValue);
    _controllers.lines->add(GroceryAddProductEvent{line, true, weighed, std::nullopt});
    searchEdit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> QuickSalePage::unknownBarcode(GroceryUnknownBarcode unknown) {
    if (!unknown.createBarcode || unknown.createBarcode->isEmpty() || !_host.unknownBarcode) {
        notify(l10n("PRODUCT_NOT_FOUND_IN_CATALOG"), true);
        co_return;
    }
    const auto covered = _gate->cover();
    auto onProduct = [this](SaleProductEntity product, std::optional<QStringList> codes) {
        const GroceryState& s = controller().state();
        const double left = grocery_stock::availableAfterCart(s.cheques, product);
        if (grocery_stock::isStockExceeded(s.cheques, product, false)) {
            notify(Localization::text(QStringLiteral("PRODUCT_QUANTITY_EXCEEDS_STOCK"), {{QStringLiteral("value"), FormatNumber::formatNumber(left)}}), true,
                   kStockNoticeWidth);
        } else {
            const double quantity = codes && !codes->isEmpty() ? static_cast<double>(codes->size()) : 1.0;
            std::optional<std::vector<QString>> list;
            if (codes && !codes->isEmpty()) list = std::vector<QString>(codes->begin(), codes->end());
            const auto line = grocery_stock::toCartLine(product, valueOf(product.totalActiveMeasurementValue), quantity,
                                                        s.wholeSaleEnabled, list);
            _controllers.lines->add(GroceryAddProductEvent{line, false, quantity, list});
        }
        searchEdit()->setFocus(Qt::OtherFocusReason);
    };
    auto flow = _host.unknownBarcode(this, *unknown.createBarcode, unknown.canCreate, unknown.canLink, std::move(onProduct));
    co_await _tasks.guard(std::move(flow));
}

void QuickSalePage::afterPostponed(const GroceryPostponed& postponed) {
    notify(l10n("GROCERY_SALE_POSTPONED"), false);
    // The parked cheque, by its id: the active one may be another by now.
    if (postponed.showCheque) _checkout->add(CheckoutPrintEvent{postponed.chequeId});
    controller().add(GroceryDeleteChequeEvent{postponed.chequeId, true});
}

void QuickSalePage::payActiveCheque(bool preselect) {
    if (!_host.pay) return;
    _checkout->add(CheckoutPayEvent{CheckoutRequest{.quickCash = false, .preselect = preselect}});
}

void QuickSalePage::onCheckoutEffect(const TillCheckoutEffect& effect) {
    if (const auto* ask = std::get_if<CheckoutAskToPrint>(&effect)) {
        // What is scanned while the question stands belongs to the next cheque.
        auto asking = answerPrintQuestion(this, _tasks, ask->answer, [page = QPointer<QuickSalePage>(this)](const QString& code) {
            if (page && !code.trimmed().isEmpty()) page->_heldScans << code;
        });
        return _tasks.start(std::move(asking), QStringLiteral("QuickSalePage: print question"));
    }
    if (const auto* failed = std::get_if<CheckoutPrintFailed>(&effect))
        return showReceiptNotPrinted(this, failed->failureKey, _host.openPrinterSettings);
    if (const auto* refused = std::get_if<CheckoutRefused>(&effect)) return notify(refused->message, true);
    if (const auto* failed = std::get_if<CheckoutFailed>(&effect)) return notify(failed->message, true);
    if (const auto* ended = std::get_if<CheckoutEnded>(&effect)) {
        // The paid cheque is closed by now: held codes go to the next sale's cheque.
        const QStringList held = std::exchange(_heldScans, {});
        if (ended->outcome.kind == PaymentOutcomeKind::failed && !ended->outcome.message.isEmpty())
            return notify(ended->outcome.message, true);
        if (ended->outcome.kind != PaymentOutcomeKind::paid) return;
        searchEdit()->clear();
        showLeftPage(QuickSaleLeftPage::products);
        searchEdit()->setFocus(Qt::OtherFocusReason);  // the next cheque's scans and keys
        if (!held.isEmpty()) _controllers.lines->add(GroceryAddHeldScansEvent{held});
    }
}

// A return from the menu: the sale screen's return list (this shop's sales unless the cashier may
// take back other shops' too) and the returned lines' codes, then a return cheque for them.
QCoro::Task<> QuickSalePage::startReturn() {
    const GroceryState& s = controller().state();
    if (!_host.pickReturn || !offersReturns(s)) co_return;
    const auto shop = returnShopFilter(s.permissions, s.user ? s.user->currentShopId : std::nullopt);
    const auto covered = _gate->cover();
    auto picking = _host.pickReturn(this, shop);
    const std::optional<QuickSaleReturn> picked = co_await _tasks.guard(std::move(picking));
    if (!picked) co_return;
    _controllers.returns->add(GroceryCreateReturnEvent{picked->lines, picked->order, picked->labels, picked->hasCashboxEpos});
    showLeftPage(QuickSaleLeftPage::products);
}

// A draft or postponed order from the menu, continued in a cheque of its own.
QCoro::Task<> QuickSalePage::restoreDraft() {
    if (!_host.pickDraft) co_return;
    const auto covered = _gate->cover();
    auto picking = _host.pickDraft(this);
    const std::optional<QuickSaleDraft> picked = co_await _tasks.guard(std::move(picking));
    if (!picked) co_return;
    controller().add(GroceryRestoreOrderEvent{picked->order, picked->isPostpone});
    showLeftPage(QuickSaleLeftPage::products);
}

// The line sheet: opened for a line of a cheque, its answer applied to that line wherever the
// line stands by then.
QCoro::Task<> QuickSalePage::openLineSheet(QString chequeId, QString lineId, bool returned) {
    if (!_host.settings) co_return;
    std::optional<double> stock;
    {
        const GroceryState& before = controller().state();
        const auto index = before.chequeIndexOf(chequeId);
        if (!index) co_return;
        const SaleOrderItemEntity* found = lineIn(before.cheques[*index], lineId, returned);
        if (!found) co_return;
        // An ordinary line is held to the stock the shop holds now, not to what its product had
        // when it was first scanned.
        if (!returned && valueOf(found->returnedMeasurementValue) <= 0 && found->product) {
            auto reading = _controllers.lines->currentStock(found->product->id.value_or(QString()));
            stock = co_await _tasks.guard(std::move(reading));
        }
    }
    const GroceryState& s = controller().state();
    const auto index = s.chequeIndexOf(chequeId);
    if (!index) co_return;
    const GroceryChequeEntity& cheque = s.cheques[*index];
    const SaleOrderItemEntity* found = lineIn(cheque, lineId, returned);
    if (!found) co_return;
    if (cheque.saleType == ChequeSaleType::postponeSale) {
        notify(l10n("GROCERY_POSTPONED_EDIT_UNAVAILABLE"), true);
        co_return;
    }
    const SaleOrderItemEntity line = *found;
    SaleProductEntity product = line.product.value_or(SaleProductEntity{});
    if (stock) product.totalActiveMeasurementValue = Num(*stock);
    CartLineSheet::Params p;
    p.line = line;
    if (stock) {
        p.line.product = product;
        p.line.availableMeasurementValue = Num(*stock);  // the stock the sheet shows
    }
    p.chequeId = chequeId;
    p.saleType = cheque.saleType;
    p.manualDiscount = s.isActive(QStringLiteral("manual-discount"));
    p.availableCount = returned || valueOf(line.returnedMeasurementValue) > 0
                           ? valueOf(line.availableMeasurementValue)
                           : grocery_stock::availableAfterCart(s.cheques, product) + valueOf(line.measurementValue);
    p.currency = _host.currency;
    p.quickDiscounts = quickDiscountsOf(s);
    p.allowNegativeBalance = _host.settings->get(QStringLiteral("allowNegativeBalance")) == QStringLiteral("true");
    p.scale = _host.scale;
    p.settings = _host.settings;
    p.deleteLine = [this, chequeId, lineId] { _controllers.lines->add(GroceryDeleteLineEvent{chequeId, lineId}); };
    const auto covered = _gate->cover();
    if (_host.readScaleWeight) {
        auto reading = _host.readScaleWeight();
        p.readScaleWeight = co_await _tasks.guard(std::move(reading));
    }
    auto shown = openCartLineSheet(this, std::move(p));
    const CartLineSheetAnswer answer = co_await _tasks.guard(std::move(shown));
    if (const auto* r = std::get_if<ProductSheetResponse>(&answer)) {
        if (returned) _controllers.returns->add(GroceryReturnQuantityEvent{chequeId, lineId, r->quantity});
        else _controllers.applyProductSheetResult(*r, chequeId, lineId);
    } else if (std::holds_alternative<EditMarkingsAnswer>(answer)) {
        co_await editMarkings(chequeId, line, returned);
    }
    searchEdit()->setFocus(Qt::OtherFocusReason);
}

// The scale's reader: a failure is told (a missing scale by its own dialog); a weight read for a
// line outside the sheet replaces that line's quantity.
void QuickSalePage::onWeight(const WeightScaleState& s) {
    if (s.status == WeightScaleReadStatus::failure && s.error && !s.error->isEmpty()) {
        if (s.failureType == ScaleWeightReadFailureType::disconnected)
            return _tasks.start(showScaleDisconnected(this), QStringLiteral("QuickSalePage: scale disconnected"));
        AppFlashBar::show(this, l10n(*s.error), FlashBarType::error, 500);
        return;
    }
    if (s.status != WeightScaleReadStatus::success || !s.target || !s.weight || s.target->mode == WeightScaleReadMode::draft) return;
    const GroceryState& state = controller().state();
    double quantity = *s.weight;
    if (const auto index = state.chequeIndexOf(s.target->chequeId)) {
        const auto& cheque = state.cheques[*index];
        const bool returned = s.target->saleType == ChequeSaleType::returnSale;
        if (const auto* line = lineIn(cheque, s.target->lineId, returned); line && line->product && line->product->measurementUnit)
            quantity = sum_input_unit::convertKgToUnit(line->product->measurementUnit->shortName.value_or(QString()), *s.weight);
    }
    if (s.target->saleType == ChequeSaleType::returnSale)
        return _controllers.returns->add(GroceryReturnQuantityEvent{s.target->chequeId, s.target->lineId, quantity});
    _controllers.lines->add(GroceryUpdateQuantityEvent{s.target->chequeId, s.target->lineId, quantity, false, 0.0, std::nullopt});
}

bool QuickSalePage::readsScaleWeight() const {
    return _host.scale && _host.appSettings && _host.appSettings->state().settings.readScaleWeight;
}

void QuickSalePage::readLineWeight(const QString& lineId, bool returned) {
    const auto* cheque = controller().state().activeCheque();
    if (!cheque) return;
    if (!returned) _controllers.lines->add(GrocerySelectLineEvent{lineId});
    const SaleOrderItemEntity* line = lineIn(*cheque, lineId, returned);
    if (!readsScaleWeight() || !line || !line->product || !line->product->measurementUnit ||
        !sum_input_unit::isScalableUnit(line->product->measurementUnit->shortName.value_or(QString())))
        return;
    const ChequeSaleType type = returned ? ChequeSaleType::returnSale
                                : cheque->saleType == ChequeSaleType::returnSale ? ChequeSaleType::sale
                                                                                 : cheque->saleType;
    _tasks.start(_host.scale->readWeight({lineId, cheque->chequeId, type, WeightScaleReadMode::immediate}),
                 QStringLiteral("QuickSalePage: scale weight"));
}

QCoro::Task<> QuickSalePage::postponeActiveCheque() {
    const auto* cheque = controller().state().activeCheque();
    if (!_host.postpone || !cheque) co_return;
    // Only a sale with lines is parked: a return, an exchange or a cheque already postponed is not.
    if (cheque->items.empty() || cheque->saleType != ChequeSaleType::sale) {
        notify(l10n("ACTION_CANNOT_POSTPONE"), true);
        co_return;
    }
    const auto covered = _gate->cover();
    auto asking = _host.postpone(this);
    const std::optional<QuickSaleHost::Postpone> chosen = co_await _tasks.guard(std::move(asking));
    if (!chosen) co_return;
    const auto [cashboxId, cashboxName] = _host.cashbox ? _host.cashbox() : std::pair<QString, QString>{};
    controller().add(GroceryPostponeEvent{chosen->comment, chosen->time, cashboxId, cashboxName, chosen->print});
    showLeftPage(QuickSaleLeftPage::products);
}

QCoro::Task<> QuickSalePage::changeCashbox() {
    if (!_host.changeCashbox || !offersCashboxActions(controller().state())) co_return;
    const auto covered = _gate->cover();
    // A changed cashbox reaches the controller with the sale page's new context, which reads the
    // new cashbox's payment types.
    auto shown = _host.changeCashbox(this);
    co_await _tasks.guard(std::move(shown));
}

// The cheques with lines are written into their orders first. Once the shift is closed the sales
// among them stand in the drafts and postponed list and leave the quick sale (kept on as well,
// each would stand twice, as a cheque and in the list; a postponed sale's order is still parked
// there). Returns and exchanges have no place in that list, nor has a sale whose write failed:
// they stay open as cheques into the next shift. The cashier is told of both; a cancelled exit
// says nothing.
QCoro::Task<> QuickSalePage::closeShift() {
    if (!_host.closeShift || !offersCashboxActions(controller().state())) co_return;
    const auto covered = _gate->cover();
    const auto [cashboxId, cashboxName] = _host.cashbox ? _host.cashbox() : std::pair<QString, QString>{};
    struct Open {
        QString chequeId;
        bool listed = false;  // the drafts and postponed list holds it once written
    };
    std::vector<Open> withLines;
    for (const auto& c : controller().state().cheques)
        if (!c.items.empty() || !c.returnItems.empty())
            withLines.push_back({c.chequeId, c.returnItems.empty() && (c.saleType == ChequeSaleType::sale ||
                                                                        c.saleType == ChequeSaleType::postponeSale)});
    int drafted = 0;
    std::vector<QString> keptOpen;
    for (const Open& open : withLines) {
        auto writing = controller().currentOrder(cashboxId, cashboxName, open.chequeId);
        const auto written = co_await _tasks.guard(std::move(writing));
        if (written && open.listed) {
            ++drafted;
            continue;
        }
        // The write may have re-pointed the cheque to a new order: it is found by what it is now.
        keptOpen.push_back(written ? written->orderId.value_or(open.chequeId) : open.chequeId);
    }
    auto closing = _host.closeShift(this);
    const bool closed = co_await _tasks.guard(std::move(closing));
    if (!closed) co_return;
    controller().add(GroceryRefreshEvent{keptOpen});
    _startWhenShown = true;
    if (drafted > 0)
        notify(Localization::text(QStringLiteral("GROCERY_CHEQUES_KEPT_AS_DRAFTS"), {{QStringLiteral("count"), QString::number(drafted)}}),
               false);
    if (!keptOpen.empty())
        notify(Localization::text(QStringLiteral("GROCERY_CHEQUES_KEPT_OPEN"),
                                  {{QStringLiteral("count"), QString::number(static_cast<int>(keptOpen.size()))}}),
               false);
}

void QuickSalePage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (!std::exchange(_startWhenShown, false) || !_host.startSelling) return;
    // Shown by the sale page's render: the events go once that is over.
    QTimer::singleShot(0, this, [this] {
        if (_host.startSelling) _host.startSelling();
    });
}

// The marking codes of a line, in edit mode, seeded with the codes it carries.
QCoro::Task<> QuickSalePage::editMarkings(QString chequeId, SaleOrderItemEntity line, bool returned) {
    if (!_host.markingCodes || !line.product) co_return;
    const auto covered = _gate->cover();
    const auto codes = line.markingCodes.value_or(std::vector<QString>{});
    auto asking = _host.markingCodes(this, *line.product, QStringList(codes.begin(), codes.end()), true);
    const std::optional<QStringList> entered = co_await _tasks.guard(std::move(asking));
    if (!entered) co_return;
    const std::vector<QString> list(entered->begin(), entered->end());
    const QString lineId = line.id.value_or(QString());
    if (returned) {
        _controllers.returns->add(GroceryReturnQuantityEvent{chequeId, lineId, static_cast<double>(list.size()), list});
        co_return;
    }
    _controllers.lines->add(GroceryUpdateQuantityEvent{chequeId, lineId, static_cast<double>(list.size()), false, 0.0, list});
}

}  // namespace marvo
