/*
 * Runs the dialogs of the quick-sale page as coroutines: the sheet of a cart line, postponing,
 * changing the cashbox, closing the shift and editing marking codes; it also applies weights read
 * from the scale. The coroutines await their dialogs through _tasks.guard and turn the answers
 * into events or calls on the controller. State can change during an await, so a cheque or line is
 * looked up again by id or carried as a copy, and no pointer into the state is used across one.
 */
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "features/quick_sale/presentation/quick_sale_sections.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

// The quick-sale page's line sheet: opened for a line of a cheque, its answer applied to that line
// wherever the line stands by then.

namespace marvo {

namespace {

// The pointer leads into the cheque's own list, so it holds only until the state changes. A line
// without an id compares as an empty string. Null means that no line matches.
const SaleOrderItemEntity* lineIn(const GroceryChequeEntity& cheque, const QString& lineId, bool returned) {
    const auto& lines = returned ? cheque.returnItems : cheque.items;
    for (const auto& l : lines)
        if (l.id.value_or(QString()) == lineId) return &l;
    return nullptr;
}

}  // namespace

QCoro::Task<> QuickSalePage::openLineSheet(QString chequeId, QString lineId, bool returned) {
    if (!_host.settings) co_return;
    std::optional<double> stock;
    {
        // The first lookup lives in its own block so that its references cannot be used after the
        // await below.
        const GroceryState& before = controller().state();
        const auto index = before.chequeIndexOf(chequeId);
        if (!index) co_return;
        const SaleOrderItemEntity* found = lineIn(before.cheques[*index], lineId, returned);
        if (!found) co_return;
        // An ordinary line is held to the stock the shop holds now, not to what its product had
        // when it was first scanned.
        if (!returned && valueOf(found->returnedMeasurementValue) <= 0 && found->product) {
            // Return lines, lines with a returned quantity and lines without a product skip this
            // reading. For them `stock` stays empty and the product's own figure is kept.
            auto reading = controller().currentStock(found->product->id.value_or(QString()));
            stock = co_await _tasks.guard(std::move(reading));
        }
    }
    // Looked up anew: while the stock was read, the cheque or the line may have gone, and the
    // earlier pointers may no longer be valid.
    const GroceryState& s = controller().state();
    const auto index = s.chequeIndexOf(chequeId);
    if (!index) co_return;
    const GroceryChequeEntity& cheque = s.cheques[*index];
    const SaleOrderItemEntity* found = lineIn(cheque, lineId, returned);
    if (!found) co_return;
    // Tested after the await, so it goes by the type the cheque has now.
    if (cheque.saleType == ChequeSaleType::postponeSale) {
        notify(l10n("GROCERY_POSTPONED_EDIT_UNAVAILABLE"), true);
        co_return;
    }
    // A copy, because the line is still needed after the sheet closes, when `found` may no longer
    // point at anything.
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
    // A sale line's own quantity is added back, since the carts passed in already include it: if
    // availableAfterCart gives 7 and the line holds 3, the sheet gets 10. A return line, or one
    // with a returned quantity, uses the line's own available value instead.
    p.availableCount = returned || valueOf(line.returnedMeasurementValue) > 0
                           ? valueOf(line.availableMeasurementValue)
                           : grocery_stock::availableAfterCart(s.cheques, product) + valueOf(line.measurementValue);
    p.currency = _host.currency;
    p.quickDiscounts = quickDiscountsOf(s);
    // Only the exact text "true" turns this on; any other stored value counts as off.
    p.allowNegativeBalance = _host.settings->get(QStringLiteral("allowNegativeBalance")) == QStringLiteral("true");
    p.scale = _host.scale;
    p.settings = _host.settings;
    // Captures the ids, not the line, so the deletion names the right line even if the list has
    // changed while the sheet was open.
    p.deleteLine = [this, chequeId, lineId] { controller().add(GroceryDeleteLineEvent{chequeId, lineId}); };
    // Kept in a local so that it lasts until the coroutine ends, through the weight reading, the
    // sheet and the marking codes.
    const auto covered = _gate->cover();
    if (_host.readScaleWeight) {
        // Awaited before the sheet opens, because `p` is moved into the sheet and cannot be filled
        // in afterwards.
        auto reading = _host.readScaleWeight();
        p.readScaleWeight = co_await _tasks.guard(std::move(reading));
    }
    auto shown = openCartLineSheet(this, std::move(p));
    const CartLineSheetAnswer answer = co_await _tasks.guard(std::move(shown));
    if (const auto* r = std::get_if<ProductSheetResponse>(&answer)) {
        // A return line takes just the quantity from the response; a sale line hands over the
        // whole response.
        if (returned) controller().add(GroceryReturnQuantityEvent{chequeId, lineId, r->quantity});
        else controller().applyProductSheetResult(*r, chequeId, lineId);
    } else if (std::holds_alternative<EditMarkingsAnswer>(answer)) {
        co_await editMarkings(chequeId, line, returned);
    }
    // Reached after any answer, including one that changes nothing, so the next input goes to the
    // search field. The early exits above leave the focus alone.
    searchEdit()->setFocus(Qt::OtherFocusReason);
}

// The scale's reader: a failure is told (a missing scale by its own dialog); a weight read for a
// line outside the sheet replaces that line's quantity.
void QuickSalePage::onWeight(const WeightScaleState& s) {
    // A failure without a text shows nothing here and ends at the status test below.
    if (s.status == WeightScaleReadStatus::failure && s.error && !s.error->isEmpty()) {
        if (s.failureType == ScaleWeightReadFailureType::disconnected)
            return _tasks.start(showScaleDisconnected(this), QStringLiteral("QuickSalePage: scale disconnected"));
        AppFlashBar::show(this, l10n(*s.error), FlashBarType::error, 500);
        return;
    }
    // Draft reads are left out, as their weight belongs to the open sheet and must not change the
    // cart yet.
    if (s.status != WeightScaleReadStatus::success || !s.target || !s.weight || s.target->mode == WeightScaleReadMode::draft) return;
    const GroceryState& state = controller().state();
    // The weight in kilograms is the fallback: 1.25 is sent as 1.25 when the line, its product or
    // its unit is not found.
    double quantity = *s.weight;
    if (const auto index = state.chequeIndexOf(s.target->chequeId)) {
        const auto& cheque = state.cheques[*index];
        // The target's sale type, not the cheque's, decides which of the two lists is searched and
        // which event is sent below.
        const bool returned = s.target->saleType == ChequeSaleType::returnSale;
        if (const auto* line = lineIn(cheque, s.target->lineId, returned); line && line->product && line->product->measurementUnit)
            quantity = sum_input_unit::convertKgToUnit(line->product->measurementUnit->shortName.value_or(QString()), *s.weight);
    }
    if (s.target->saleType == ChequeSaleType::returnSale)
        return controller().add(GroceryReturnQuantityEvent{s.target->chequeId, s.target->lineId, quantity});
    controller().add(GroceryUpdateQuantityEvent{s.target->chequeId, s.target->lineId, quantity, false, 0.0, std::nullopt});
}

QCoro::Task<> QuickSalePage::postponeActiveCheque() {
    // This pointer is used only before the first await; afterwards just the dialog's answer is
    // needed.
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
    // Asked for after the cashier has confirmed; without a provider both the id and the name are
    // empty.
    const auto [cashboxId, cashboxName] = _host.cashbox ? _host.cashbox() : std::pair<QString, QString>{};
    controller().add(GroceryPostponeEvent{chosen->comment, chosen->time, cashboxId, cashboxName, chosen->print});
    showLeftPage(QuickSaleLeftPage::products);
}

QCoro::Task<> QuickSalePage::changeCashbox() {
    if (!_host.changeCashbox) co_return;
    const auto covered = _gate->cover();
    auto shown = _host.changeCashbox(this);
    co_await _tasks.guard(std::move(shown));
}

QCoro::Task<> QuickSalePage::closeShift() {
    if (!_host.closeShift) co_return;
    const auto covered = _gate->cover();
    const auto [cashboxId, cashboxName] = _host.cashbox ? _host.cashbox() : std::pair<QString, QString>{};
    // The ids are gathered first because each write below is awaited, and the list of cheques
    // could change under a running loop.
    std::vector<QString> withLines;
    for (const auto& c : controller().state().cheques)
        if (!c.items.empty() || !c.returnItems.empty()) withLines.push_back(c.chequeId);
    int stored = 0;
    for (const QString& id : withLines) {
        auto writing = controller().currentOrder(cashboxId, cashboxName, id);
        const auto written = co_await _tasks.guard(std::move(writing));
        // Counts the cheques whose write reported success: with three cheques and one not written,
        // the message says 2. With none written there is no message.
        if (written) ++stored;
    }
    if (stored > 0)
        notify(Localization::text(QStringLiteral("GROCERY_CHEQUES_KEPT_AS_DRAFTS"), {{QStringLiteral("count"), QString::number(stored)}}),
               false);
    auto closing = _host.closeShift(this);
    co_await _tasks.guard(std::move(closing));
}

// The marking codes of a line, in edit mode, seeded with the codes it carries.
QCoro::Task<> QuickSalePage::editMarkings(QString chequeId, SaleOrderItemEntity line, bool returned) {
    // The quantity of a marked line follows from its codes: four codes make a quantity of 4.
    if (!_host.markingCodes || !line.product) co_return;
    const auto covered = _gate->cover();
    const auto codes = line.markingCodes.value_or(std::vector<QString>{});
    auto asking = _host.markingCodes(this, *line.product, QStringList(codes.begin(), codes.end()), true);
    const std::optional<QStringList> entered = co_await _tasks.guard(std::move(asking));
    // No answer leaves the line as it was. An empty list is an answer, and sends a quantity of 0.
    if (!entered) co_return;
    const std::vector<QString> list(entered->begin(), entered->end());
    const QString lineId = line.id.value_or(QString());
    if (returned) {
        controller().add(GroceryReturnQuantityEvent{chequeId, lineId, static_cast<double>(list.size())});
        co_return;
    }
    // A sale line gets the codes together with their count; the return event above carries the
    // count alone.
    controller().add(GroceryUpdateQuantityEvent{chequeId, lineId, static_cast<double>(list.size()), false, 0.0, list});
}

}  // namespace marvo
