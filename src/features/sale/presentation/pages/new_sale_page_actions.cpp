// The sale page's actions: what a tap, a key or an answered dialog does with the sale.
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/async/detached.h"
#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/sale/presentation/pages/sections/sale_cart_section.h"
#include "features/sale/presentation/pages/sections/sale_customer_section.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "features/till/public/till_references.h"
#include "features/till/public/presentation/receipt_print_question.h"
#include "features/sale/presentation/sale_payment_context.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "features/sale/presentation/widgets/cashbox_dialogs.h"
#include "features/sale/presentation/widgets/hotkey_sheet.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

// Passed as the available stock of service products, so that no finite quantity can exceed it.
const double kUnlimited = std::numeric_limits<double>::infinity();

// Takes its keys from the permissions map, but each value from `isActive`, so the pickers get the
// state's verdict and not the raw permission record. A key the state lacks is absent here too, and
// `QHash::value` reads it as false.
QHash<QString, bool> activeFlags(const SaleState& s) {
    QHash<QString, bool> out;
    for (const auto& [key, permission] : s.permissions) out.insert(key, s.isActive(key));
    return out;
}

}  // namespace

// Read from storage at each call, so a dialog or overlay opened later picks up a currency changed
// in between.
QString NewSalePage::currency() const {
    const QString c = _services.storage().retailCurrency();
    return c.isEmpty() ? QStringLiteral("UZS") : c;
}

// Missing settings and settings with an empty list are treated alike: both give the fixed four
// steps, so this result is never empty.
std::vector<double> NewSalePage::quickDiscounts(const SaleState& s) const {
    if (s.discountLimitSettings && !s.discountLimitSettings->quickDiscounts.empty()) return s.discountLimitSettings->quickDiscounts;
    return {15, 30, 50, 75};
}

// Return lines count on their own: an empty cart with one returned line still gives true.
bool NewSalePage::somethingToPay(const SaleState& s) const { return !s.order.items.empty() || !s.returnItems.empty(); }

// Gift card requests run in the promotions controller and leave no trace in the `SaleState` passed
// in, so both statuses have to be looked at; either one in progress makes the order busy.
bool NewSalePage::orderBusy(const SaleState& s) const {
    return s.orderActionStatus == RequestStatus::inProgress || _promotions->state().giftCardStatus == RequestStatus::inProgress;
}

void NewSalePage::notify(const QString& message, bool error, std::optional<int> width) {
    // Callers such as `onCheckoutEffect` hand on messages without checking them; an empty one
    // shows no bar.
    if (message.isEmpty()) return;
    AppFlashBar::show(this, message, error ? FlashBarType::error : FlashBarType::success, width);
}

void NewSalePage::scan(const QString& code) {
    controller().references().sendAnalytics(QStringLiteral("new_sale_scan_product"));
    if (controller().state().isOrderPostpone) {
        // A continued postponed order is read-only: a scanned line would change what was parked.
        _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
        return;
    }
    // A scanner under the Russian layout types Cyrillic for Latin keys: give back what it scanned.
    const auto repaired = latinFromCyrillicLayout(code);
    // The repair gives an optional: when it has nothing to offer, the code goes to the controller
    // exactly as it was read.
    controller().add(AddByBarcode{repaired.value_or(code)});
}

// Opens the suggestion list with the text typed so far. The overlay reports back once through its
// callback, with a product, a submitted text, the typed text to put back, or none of these.
void NewSalePage::openSearch() {
    // One list at a time: while `_overlay` is set a second call does nothing. It is a QPointer, so
    // it also reads as null once the widget is destroyed.
    if (_overlay || !_search) return;
    const auto& s = controller().state();
    const QString typed = _search->text();
    // The list opens over the whole search box, so that names and codes have its width.
    QWidget* box = _cart->searchBox() ? _cart->searchBox() : _search;
    // The overlay is a child of the page, so the box's rectangle has to be in the page's
    // coordinates and not in those of its own parent.
    QRect field(box->mapTo(this, QPoint(0, 0)), box->size());
    _overlay = new ProductSearchOverlay(
        _services, typed, s.user.currentShopId, s.wholesaleSwitch, currency(), field,
        [this, gone = _tasks.token()](ProductSearchOverlay::Outcome outcome) {
            // The token is held by value, so it can be asked even after the page has gone. This
            // check must stay ahead of every use of `this` in the callback.
            if (gone.isCancelled()) return;
            // Cleared before the outcome is handled, so that `openSearch` can open a new list
            // without waiting for the old widget to be destroyed.
            _overlay = nullptr;
            if (auto* product = std::get_if<SaleProductEntity>(&outcome)) {
                _search->clear();
                _tasks.start(addProduct(*product), QStringLiteral("NewSalePage: add product"));
                focusSearch();
            } else if (auto* submit = std::get_if<ProductSearchOverlay::Submit>(&outcome)) {
                _search->clear();
                // A submitted text may come from the scanner, so the code is taken out of it by
                // the key handler first; if what remains is blank, nothing is scanned.
                const QString code = _keys->scannedPart(submit->text);
                if (!code.trimmed().isEmpty()) scan(code);
                focusSearch();
            } else if (auto* typedBack = std::get_if<ProductSearchOverlay::Typed>(&outcome)) {
                // The text is put back as if nobody had typed it: a pending search pause is
                // stopped, and the signals are blocked because `setText` would otherwise emit
                // `textChanged`.
                _searchPause->stop();
                _search->blockSignals(true);
                _search->setText(typedBack->text);
                _search->blockSignals(false);
            } else {
                // None of the three outcomes above: the page itself takes the focus, not the
                // search field.
                setFocus();
            }
        },
        this);
}

// Adds a product fresh from the card sheets, without the marking dialog of `addProduct`, as its
// codes come along with it. The quantity follows the codes: three codes give 3, while no codes or
// an empty list give 1.
void NewSalePage::addCreatedProduct(const SaleProductEntity& product, const std::optional<QStringList>& codes) {
    const bool service = product.productTypeId.value_or(QString()) == QLatin1String(kServiceProductTypeId);
    const double available =
        service ? kUnlimited : (product.totalActiveMeasurementValue ? product.totalActiveMeasurementValue->toDouble() : 0.0);
    // No codes and an empty list stay different: the first is sent as an absent value, the second
    // as an empty vector.
    std::optional<std::vector<QString>> sent;
    if (codes) sent = std::vector<QString>(codes->begin(), codes->end());
    const double quantity = codes && !codes->isEmpty() ? static_cast<double>(codes->size()) : 1.0;
    // In these events the seventh argument is true where a product is added to the cart (here and
    // in `addProduct`) and false where an existing line is changed.
    controller().add(AddItemEvent{product.id.value_or(QString()), Num(quantity), Num(available), product.isMarked,
                                  std::nullopt, std::nullopt, true, std::move(sent)});
}

// Adds one more unit of a product, in three steps: marking codes are asked for if needed, a
// postponed order is refused, then the quantity is worked out. The quantity sent is the product's
// new total and not the step, so a product with 2 in the cart goes out as 3.
QCoro::Task<> NewSalePage::addProduct(SaleProductEntity product) {
    const QString id = product.id.value_or(QString());
    // A copy, because `line` points into it and the controller's own state may be replaced while
    // the coroutine waits.
    const SaleState s = controller().state();
    const auto* line = s.order.lastLineOf(id);
    QStringList seed;
    if (line && line->markingCodes)
        for (const auto& c : *line->markingCodes) seed << c;
    std::optional<QStringList> codes;
    // Two separate reasons to ask: the product's last line already holds codes, which then fill
    // the dialog even when `eposEnabled` is off, or the product is marked and `eposEnabled` is on.
    if (!seed.isEmpty() || (s.eposEnabled && product.isMarked.value_or(false))) {
        MarkingCodeParams p;
        p.seedCodes = seed;
        p.product = product;
        auto asked = askMarkingCodes(this, std::move(p));
        codes = co_await _tasks.guard(std::move(asked));
        // The dialog was closed without an answer: nothing is added and the cart keeps the codes
        // it had.
        if (!codes) co_return;
        focusSearch();
    }
    controller().references().sendAnalytics(QStringLiteral("new_sale_add_to_cart"));
    // Asked of the live state and not of `s`: the order may have become a postponed one while the
    // dialog stood open. The quantity below is read afresh for the same reason.
    if (controller().state().isOrderPostpone) {
        auto shown = showEditDisabledPostpone(this);
        co_await std::move(shown);
        co_return;
    }
    const double q = controller().state().order.quantityOf(id);
    std::optional<std::vector<QString>> sentCodes;
    if (codes) sentCodes = std::vector<QString>(codes->begin(), codes->end());
    if (product.productTypeId.value_or(QString()) == QLatin1String(kServiceProductTypeId)) {
        // Services have no stock, so the total grows by one with no upper limit and the stock
        // rules below are skipped.
        controller().add(AddItemEvent{id, Num(q + 1), Num(kUnlimited), product.isMarked, std::nullopt, std::nullopt, true,
                                      std::nullopt});
        co_return;
    }
    const double stock = product.totalActiveMeasurementValue ? product.totalActiveMeasurementValue->toDouble() : 0.0;
    const bool allowNegative = _services.storage().allowNegativeBalance();
    // Worked example with negative balance off: stock 0.4 and none in the cart gives min(1, 0.4) =
    // 0.4, and a second tap gives min(1.4, 0.4), so it stays 0.4. With stock 5 and 5 in the cart,
    // 6 is sent along with the stock, and the controller decides.
    double quantity = q + 1;
    if (sentCodes) {
        // Marked goods: one unit per scanned code, whatever the stock says.
        quantity = static_cast<double>(sentCodes->size());
    } else if (!allowNegative && stock > 0 && stock <= 1) {
        // Less than one unit left: sell what is left. No stock at all is the controller's to refuse;
        // a stock rule never takes the line away.
        quantity = std::min(q + 1, stock);
    }
    controller().add(AddItemEvent{id, Num(quantity), Num(stock), product.isMarked, std::nullopt, std::nullopt, true, sentCodes});
}

// Reopens the codes of a marked line and makes the quantity follow them. The line is taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<> NewSalePage::editLineCodes(SaleOrderItemEntity line) {
    const SaleState s = controller().state();
    // For a line whose quantity does not depend on codes there is nothing to edit, so no dialog
    // opens.
    if (!CartLineWidget::isMarkingDriven(line, s.eposEnabled)) co_return;
    MarkingCodeParams p;
    p.isEdit = true;
    for (const auto& c : line.markingCodes.value_or(std::vector<QString>{})) p.seedCodes << c;
    if (line.product) p.product = *line.product;
    auto asked = askMarkingCodes(this, std::move(p));
    auto codes = co_await _tasks.guard(std::move(asked));
    if (!codes) co_return;
    controller().references().sendAnalytics(QStringLiteral("new_sale_change_quantity"));
    // The count of codes becomes the quantity: a line opened with three codes and confirmed with
    // two is sent as 2, together with the two codes that remain.
    controller().add(AddItemEvent{line.productId.value_or(QString()), Num(static_cast<double>(codes->size())),
                                  Num(line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0),
                                  line.product ? line.product->isMarked : std::nullopt, std::nullopt, std::nullopt, false,
                                  std::vector<QString>(codes->begin(), codes->end())});
}

void NewSalePage::setQuantity(const SaleOrderItemEntity& line, double value) {
    controller().references().sendAnalytics(QStringLiteral("new_sale_change_quantity"));
    const QString id = line.productId.value_or(QString());
    // The controller takes the product's total: other lines of the same product count too.
    double others = 0;
    // Example: the product stands on two lines with 2 and 3, and the first is set to 5. The other
    // line adds 3, so 8 is sent; sending 5 would lose the second line's share.
    for (const auto* l : controller().state().order.linesOf(id))
        if (l->id != line.id) others += l->measurementValue ? l->measurementValue->toDouble() : 0.0;
    controller().add(AddItemEvent{id, Num(value + others),
                                  Num(line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0),
                                  line.product ? line.product->isMarked : std::nullopt, std::nullopt, std::nullopt, false,
                                  std::nullopt});
}

void NewSalePage::deleteLine(const SaleOrderItemEntity& line) {
    controller().references().sendAnalytics(QStringLiteral("new_sale_remove_from_cart"));
    if (controller().state().isOrderPostpone) {
        _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
        return;
    }
    // A gift card belongs to the promotions controller and is removed by its line id, not by a
    // product quantity.
    if (line.isGiftCard) {
        promotions().add(RemoveGiftCardEvent{line.id.value_or(QString())});
        return;
    }
    // Goods have no removal event here: a total of 0 goes out in the same event that changes
    // quantities.
    controller().add(AddItemEvent{line.productId.value_or(QString()), Num(0), Num(0),
                                  line.product ? line.product->isMarked : std::nullopt, std::nullopt, std::nullopt, false,
                                  std::nullopt});
}

// One sheet, two results: a discount in some unit, or a free price for the line. The price, when
// given, wins and the discount fields are then ignored.
QCoro::Task<> NewSalePage::openLineDiscount(SaleOrderItemEntity line) {
    const SaleState s = controller().state();
    if (s.isOrderPostpone) {
        auto shown = showEditDisabledPostpone(this);
        co_await std::move(shown);
        co_return;
    }
    ModalSheetOptions o;
    o.width = 384;
    o.fullHeight = true;
    auto shown = showModalSheet(this, new LineDiscountPage(line, quickDiscounts(s), currency()), o);
    auto result = co_await _tasks.guard(std::move(shown));
    // Before the result is looked at, so the scanner has its field back even when the sheet was
    // dismissed.
    focusSearch();
    // A dismissed sheet gives no result; one that is not a map is treated the same way and leaves
    // the line alone.
    if (!result || !result->canConvert<QVariantMap>()) co_return;
    const QVariantMap r = result->toMap();
    const QString unit = r.value(QStringLiteral("discountUnit")).toString();
    const double value = r.value(QStringLiteral("discountValue")).toDouble();
    const double price = r.value(QStringLiteral("price")).toDouble();
    // No price, zero or a negative one means a discount was meant. With a price of 12000 this
    // branch is skipped and the line goes out with 12000 as its free price.
    if (!r.contains(QStringLiteral("price")) || price <= 0) {
        controller().add(SetDiscountEvent{unit, Num(value), line.productId.value_or(QString())});
        co_return;
    }
    controller().references().sendAnalytics(QStringLiteral("new_sale_apply_free_price"));
    controller().add(AddItemEvent{line.productId.value_or(QString()),
                                  Num(line.measurementValue ? line.measurementValue->toDouble() : 0.0),
                                  Num(line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0),
                                  line.product ? line.product->isMarked : std::nullopt, true, Num(price), false, std::nullopt});
}

QCoro::Task<> NewSalePage::openPostpone() {
    // Taken before the dialog opens, so the receipt is tied to the order the cashier was parking
    // when asked.
    const QString orderId = controller().state().order.orderId.value_or(QString());
    auto asked = askPostpone(this, _options.now);
    const std::optional<PostponeChoice> choice = co_await _tasks.guard(std::move(asked));
    focusSearch();
    if (!choice) co_return;
    // Recorded before the event is sent, so whoever handles its result finds the wish for a
    // receipt already in place.
    if (choice->print) _postponeReceipt = orderId;
    returns().add(CreatePostponeEvent{choice->comment, choice->time});
}

QCoro::Task<> NewSalePage::restorePostponed() {
    if (!_options.pickPostponedOrder) co_return;
    // A reference is enough, as it is read just before the first wait; after that the state may
    // have been replaced.
    const SaleState& s = controller().state();
    auto picking = _options.pickPostponedOrder(this, SalePickRequest{s.user.currentShopId.value_or(QString()), activeFlags(s)});
    auto picked = co_await _tasks.guard(std::move(picking));
    focusSearch();
    if (!picked) co_return;
    // The picker's answer is itself the event that continues the order, so it is passed on
    // untouched.
    returns().add(std::move(*picked));
}

// Picks an order, then collects the marking codes of its lines, then hands both to `holdReturn`.
// The cart is left as it is until both dialogs are answered, so cancelling either one costs the
// cashier nothing.
QCoro::Task<> NewSalePage::startReturn() {
    // A return already under way blocks a second one; its lines would otherwise be replaced
    // halfway through.
    if (!_options.pickReturn || !controller().state().returnItems.empty()) co_return;
    controller().references().sendAnalytics(QStringLiteral("new_sale_transaction_restored_to_return"));
    const SaleState& s = controller().state();
    // Returns of other shops' sales only with their own permission.
    std::optional<QString> shopId;
    // A user without a shop sends an empty id and not an absent one, because an absent id would
    // open the sales of every shop.
    if (!s.isActive(QStringLiteral("return-from-another-store"))) shopId = s.user.currentShopId.value_or(QString());
    auto picking = _options.pickReturn(this, SalePickRequest{shopId, activeFlags(s)});
    auto picked = co_await _tasks.guard(std::move(picking));
    focusSearch();
    if (!picked) co_return;
    auto collecting = collectReturnMarkingCodes(this, controller().state().eposEnabled, picked->lines);
    auto codes = co_await _tasks.guard(std::move(collecting));
    if (!codes) co_return;  // a line's codes were not given: the return is cancelled
    holdReturn(*picked, *codes);
}

void NewSalePage::holdReturn(const SaleReturnPick& picked, const std::map<QString, std::vector<QString>>& codes) {
    const auto& detail = picked.order.orderDetail;
    const QString customerId = detail ? detail->customerId.value_or(QString()) : QString();
    // The clearing must come before the return event: sent after it, it would wipe the return
    // lines just taken.
    controller().add(ClearStateEvent{});
    returns().add(ReturnOrderEvent{detail ? detail->cashboxId.value_or(QString()) : QString(),
                                      controller().state().user.currentShopId.value_or(QString()), picked.lines,
                                      picked.order, codes});
    // The picked order gives just the customer's id, so the customer is fetched by it, without the
    // `SetCustomerEvent` that `selectCustomer` sends first.
    customers().add(GetCustomerEvent{customerId});
    customers().add(GetCustomerDebtEvent{customerId});
}

// The grocery sale's menu: the same list over the view that asked, limited as that view says. The
// grocery sale keeps its returns in its own cheques, so a return held here does not stop it.
QCoro::Task<std::optional<SaleHostReturn>> NewSalePage::pickReturn(QWidget* over, std::optional<QString> shopId) {
    if (!_options.pickReturn) co_return std::nullopt;
    sendAnalytics(QStringLiteral("new_sale_transaction_restored_to_return"));
    auto picking = _options.pickReturn(over, SalePickRequest{std::move(shopId), activeFlags(controller().state())});
    const std::optional<SaleReturnPick> picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    auto collecting = collectReturnMarkingCodes(over, controller().state().eposEnabled, picked->lines);
    const auto codes = co_await std::move(collecting);
    if (!codes) co_return std::nullopt;  // a line's codes were not given: the return is cancelled
    holdReturn(*picked, *codes);
    // By now this page holds the return as well; the view gets the same order, lines and codes,
    // plus the cashbox's flag, to build its own cheque.
    co_return SaleHostReturn{picked->order, picked->lines, *codes, controller().state().cashboxHasEpos};
}

// Unlike `restorePostponed`, this sends nothing to the page's controllers: the draft is just
// returned to the view that asked for it.
QCoro::Task<std::optional<SaleHostDraft>> NewSalePage::pickDraft(QWidget* over) {
    if (!_options.pickPostponedOrder) co_return std::nullopt;
    const SaleState& s = controller().state();
    auto picking = _options.pickPostponedOrder(over, SalePickRequest{s.user.currentShopId.value_or(QString()), activeFlags(s)});
    const std::optional<SetPostponeOrder> picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    co_return SaleHostDraft{picked->order, picked->isPostpone};
}

QCoro::Task<> NewSalePage::openHotkeySheet() {
    // The sheet's close callback needs the sheet itself, which does not exist until its
    // constructor returns. The shared holder is captured empty and filled right after; its
    // QPointer turns null if the sheet is destroyed first.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new HotkeySheet([holder] {
        if (*holder)
            if (auto* modal = ModalSheet::of(*holder)) modal->close();
    });
    *holder = sheet;
    ModalSheetOptions o;
    o.side = Side::bottom;
    // Capped by the window: a window 600 high gives a sheet of 600, one 1080 high gives 672.
    o.height = std::min(672, window()->height());
    o.padding = QMargins(128, 0, 416, 0);  // beside the collapsed side menu
    o.radius = 20;
    auto shown = showModalSheet(this, sheet, o);
    co_await _tasks.guard(std::move(shown));
    focusSearch();
}

QCoro::Task<> NewSalePage::openChangeCashbox() {
    auto asking = askChangeCashbox();
    co_await std::move(asking);
}

QCoro::Task<bool> NewSalePage::askChangeCashbox() {
    // Checked before the dialog is built, so without a connection the cashier gets a message and
    // the sale stays as it was.
    if (!_services.storage().internetConnection()) {
        notify(l10n(msgKey("NO_INTERNET_CONNECTION")), true);
        co_return false;
    }
    const SaleState s = controller().state();
    auto* dialog = new ChangeCashBoxDialog(_services, s.user.currentCashboxId, s.user.currentShopId.value_or(QString()),
                                           _options.cashboxAnswerWait);
    auto shown = showDialogCustom(this, dialog);
    const int code = co_await _tasks.guard(std::move(shown));
    // Code 1 is the one answer that means the cashbox was changed; any other leaves the cart and
    // the sale running.
    if (code != 1) co_return false;
    // The old cart is cleared before the new sale starts; in the other order the clearing would
    // hit the state of the sale just begun.
    controller().add(ClearStateEvent{});
    controller().add(StartSaleEvent{true, std::nullopt});
    co_return true;
}

QCoro::Task<> NewSalePage::openExitCashbox() {
    auto asking = askExitCashbox();
    co_await std::move(asking);
}

// The dialog is given the sale and shift controllers and does the leaving itself; the page adds no
// events and just reports whether it ended with code 1.
QCoro::Task<bool> NewSalePage::askExitCashbox() {
    auto* dialog = new ExitCashboxDialog(controller(), *_shiftGate, _services, _options.goToSyncErrors, _options.exitTick);
    auto shown = showDialogCustom(this, dialog);
    const int code = co_await std::move(shown);
    co_return code == 1;
}

QCoro::Task<> NewSalePage::confirmClearCart() {
    controller().references().sendAnalytics(QStringLiteral("new_sale_transaction_deleted"));
    CommonAlertDialog::Params p;
    p.title = l10n(msgKey("NEW_SALE_DELETE_TRANSACTION_TITLE"));
    p.text = l10n(msgKey("NEW_SALE_DELETE_TRANSACTION_DESCRIPTION"));
    // Closes with 1, the code tested below, so dismissing the dialog in another way leaves the
    // cart alone.
    p.onConfirm = [](QWidget* dialog) { closeSaleDialog(dialog, 1); };
    auto shown = showDialogCustom(this, new CommonAlertDialog(p));
    const int code = co_await _tasks.guard(std::move(shown));
    if (code != 1) co_return;
    const auto& s = controller().state();
    // A continued postponed order is read-only, so it is taken off the screen and a new sale
    // started; an ordinary order has its items cleared under its own id.
    if (s.isOrderPostpone) {
        controller().add(ClearStateEvent{});
        controller().add(StartSaleEvent{false, std::nullopt});
    } else {
        controller().add(ClearItemsEvent{s.order.orderId});
    }
}

// For a barcode shared by several products. The chosen one goes through `addProduct`, so the
// marking, postponed and stock rules hold for it too.
QCoro::Task<> NewSalePage::sameBarcodeChoice(std::vector<SaleProductEntity> products, bool wholesale) {
    auto asked = askSameBarcodeProduct(this, std::move(products), wholesale);
    auto chosen = co_await _tasks.guard(std::move(asked));
    if (!chosen) co_return;
    auto adding = addProduct(*chosen);
    co_await std::move(adding);
}

QCoro::Task<> NewSalePage::addSeller() {
    const SaleState s = controller().state();
    std::vector<UserEntity> onSale;
    // The sellers already on the sale go to the dialog alongside the full list of users.
    for (const auto& sc : s.sellers) onSale.push_back(sc.user);
    auto asked = askSeller(this, s.users, onSale);
    auto choice = co_await _tasks.guard(std::move(asked));
    if (!choice) co_return;
    customers().add(SelectSellerEvent{choice->seller, choice->colorIndex});
    customers().add(SetSellerEvent{choice->seller});
}

// Three cases: a seller without lines is removed at once; one with lines hands them to a colleague
// the cashier picks; if there is no other user, the lines go to the current user without a
// question.
QCoro::Task<> NewSalePage::removeSeller(UserEntity seller) {
    const SaleState s = controller().state();
    const QString id = seller.id.value_or(QString());
    // Every line counts, the earlier lines of a product as much as its last one.
    const bool hasLines = std::any_of(s.order.items.begin(), s.order.items.end(), [&](const SaleOrderItemEntity& l) {
        return l.seller && l.seller->id.value_or(QString()) == id;
    });
    if (!hasLines) {
        customers().add(DeleteSellerEvent{seller});
        co_return;
    }
    std::vector<UserEntity> others;
    for (const auto& u : s.users)
        if (u.id != seller.id) others.push_back(u);
    if (others.empty()) {
        // The lines change hands before the seller is deleted, here and below, so that no line is
        // left naming a seller who is no longer on the sale.
        customers().add(ChangeSellerEvent{id, s.userId});
        customers().add(DeleteSellerEvent{seller});
        co_return;
    }
    auto asked = askNewSeller(this, others);
    auto chosen = co_await _tasks.guard(std::move(asked));
    // Nobody was picked: the seller stays, with all the lines.
    if (!chosen) co_return;
    customers().add(ChangeSellerEvent{id, *chosen});
    customers().add(DeleteSellerEvent{seller});
}

QCoro::Task<> NewSalePage::searchCustomers(QString query, bool submitted) {
    auto searching = _customerSearch->search(std::move(query), submitted);
    const std::optional<CustomerEntity> chosen = co_await _tasks.guard(std::move(searching));
    // The search may end without a customer; the sale then keeps the one it has.
    if (chosen) selectCustomer(*chosen);
}

void NewSalePage::selectCustomer(const CustomerEntity& customer) {
    if (controller().state().isOrderPostpone) {
        _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
        return;
    }
    controller().references().sendAnalytics(QStringLiteral("new_sale_assign_client"));
    _customer->field()->clear();
    // The field and its results are both emptied, so that no list from the finished search stays
    // under the field.
    _customerSearch->clear();
    const QString id = customer.id.value_or(QString());
    // The customer at hand is set first, and the two requests that follow bring the record and the
    // debt by id.
    customers().add(SetCustomerEvent{customer, false, std::nullopt, std::nullopt, std::nullopt});
    customers().add(GetCustomerEvent{id});
    customers().add(GetCustomerDebtEvent{id});
    focusSearch();
}

// Differs from `selectCustomer` in that it makes no postponed-order check and leaves the search
// field and the focus alone, as the choice was made on the payment screen.
void NewSalePage::takeCustomerFromPayment(const CustomerEntity& customer) {
    const QString id = customer.id.value_or(QString());
    // A customer without an id is how the payment screen says that the customer was removed.
    if (id.isEmpty()) {
        customers().add(RemoveCustomerEvent{});
        return;
    }
    customers().add(SetCustomerEvent{customer, false, std::nullopt, std::nullopt, std::nullopt});
    customers().add(GetCustomerEvent{id});
    customers().add(GetCustomerDebtEvent{id});
}

QCoro::Task<> NewSalePage::createCustomer(QString firstName) {
    if (!_options.createCustomer) co_return;
    const QString shopId = controller().state().user.currentShopId.value_or(QString());
    auto opened = _options.createCustomer(this, shopId, firstName);
    const std::optional<CustomerEntity> created = co_await _tasks.guard(std::move(opened));
    if (!created) co_return;
    controller().references().sendAnalytics(QStringLiteral("new_sale_create_assign_client"));
    // Goes the same way as a customer found by search, so the postponed-order check, the clearing
    // of the field and the debt request apply here too.
    selectCustomer(*created);
}

void NewSalePage::pay(bool quickCash) {
    // A quantity step still waiting for its debounce belongs to this sale: it is written first
    // (the checkout waits for every cart write to reach the store), so what is paid is what the
    // cart shows.
    for (auto* line : _cart->lines())
        if (line && line->quantityField()) line->quantityField()->flush();
    // Just starts the checkout and returns. The payment screen is opened later through
    // `openPayment`, and the result comes back in `onCheckoutEffect`.
    _checkout->add(CheckoutPayEvent{CheckoutRequest{.quickCash = quickCash, .preselect = false}});
}

QCoro::Task<PaymentOutcome> NewSalePage::openPayment(SaleHandOver handOver, TillSaleContext sale) {
    // Published before the check below, so listeners of `handOvers()` hear of the hand-over with
    // or without a payment screen. It also has to come before `handOver` is moved from.
    _handOvers.add(handOver);
    if (!_options.openPayment) co_return PaymentOutcome::cancelled();
    auto shown = _options.openPayment(this, std::move(handOver), std::move(sale));
    const PaymentOutcome outcome = co_await _tasks.guard(std::move(shown));
    co_return outcome;
}

void NewSalePage::onCheckoutEffect(const TillCheckoutEffect& effect) {
    if (const auto* ask = std::get_if<CheckoutAskToPrint>(&effect)) {
        // What is scanned while the question stands belongs to the next sale.
        auto asking = answerPrintQuestion(this, _tasks, ask->answer, [page = QPointer<NewSalePage>(this)](const QString& code) {
            if (page) page->_keys->holdScan(code);
        });
        // Runs as a task of the page, so the effect handler returns at once while the question is
        // still open. The scan callback holds the page through a QPointer, as it may be called
        // after the page is gone.
        return _tasks.start(std::move(asking), QStringLiteral("NewSalePage: print question"));
    }
    if (const auto* failed = std::get_if<CheckoutPrintFailed>(&effect))
        return showReceiptNotPrinted(this, failed->failureKey, _options.openPrinterSettings);
    if (const auto* refused = std::get_if<CheckoutRefused>(&effect)) return notify(refused->message, true);
    if (const auto* failed = std::get_if<CheckoutFailed>(&effect)) return notify(failed->message, true);
    if (const auto* ended = std::get_if<CheckoutEnded>(&effect)) {
        // Other kinds of ending, such as a cancelled payment, pass without a message; in every
        // case the search field gets the focus back for the next scan.
        if (ended->outcome.kind == PaymentOutcomeKind::failed) notify(ended->outcome.message, true);
        focusSearch();
    }
}

}  // namespace marvo
