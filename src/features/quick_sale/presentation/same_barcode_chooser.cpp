/*
 * Shows a dialog with one button per product and returns the product the cashier takes. The answer
 * travels through a shared optional: chooseSameBarcodeProduct creates it, take fills it before
 * closing the dialog, and the coroutine reads it once the dialog is done. Keys and taps both end
 * in take, while choose only moves the highlight.
 */
#include "features/quick_sale/presentation/same_barcode_chooser.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

// The code the dialog closes with when a row is taken; Escape closes with 0.
// chooseSameBarcodeProduct does not look at the code, only at the shared result.
constexpr int kTaken = 1;

double sellingPrice(const SaleProductEntity& product, bool wholesale) {
    const double wholesalePrice = product.wholesalePrice ? product.wholesalePrice->toDouble() : 0.0;
    // A wholesale price of 0 counts as none: with wholesale 0 and retail 12000 the row shows
    // 12000. With neither price it shows 0.
    if (wholesale && wholesalePrice != 0) return wholesalePrice;
    return product.retailPrice ? product.retailPrice->toDouble() : 0.0;
}

}  // namespace

SameBarcodeChooser::SameBarcodeChooser(std::vector<SaleProductEntity> products, bool wholesale,
                                       std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent)
    : QWidget(parent), _products(std::move(products)), _result(std::move(result)) {
    setObjectName(QStringLiteral("sameBarcodeChooser"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(768, 397);
    QBoxLayout* list = nullptr;
    _list = layout::Column{}.spacing(Space::m).into(list).widget();
    // Becomes null when the chooser is destroyed, so a press arriving after that does nothing.
    QPointer<SameBarcodeChooser> self(this);
    for (std::size_t i = 0; i < _products.size(); ++i) {
        const auto& p = _products[i];
        CustomButton::Params params;
        params.text = p.name.value_or(QString()) + QStringLiteral("   ") + FormatNumber::formatNumber(sellingPrice(p, wholesale));
        params.onPressed = [self, row = static_cast<int>(i)] {
            if (self) self->take(row);
        };
        auto* row = new CustomButton(params);
        row->setObjectName(QStringLiteral("sameBarcodeRow"));
        row->setProperty("productId", p.id.value_or(QString()));
        list->addWidget(row);
        // Filled in step with _products, so one index serves both lists.
        _rows.push_back(row);
    }
    list->addStretch(1);
    auto* title = styledText(l10n("SELECT_PRODUCT"), TextStyle::sectionTitle, Tone::strong);
    layout::Column{title, layout::Cell{layout::scroll(_list), 1}}.margins(Space::xxxl).spacing(Space::l).attachTo(this);
    // Comes after the layout is attached, because choose climbs from _list to find the scroll
    // area. It also gives the rows their first colours.
    choose(0);
}

void SameBarcodeChooser::choose(int row) {
    // Without rows the upper bound below would be -1, and std::clamp must not get a lower bound
    // above the upper one.
    if (_rows.empty()) return;
    // The choice stops at the ends and does not wrap: with three rows, Down on row 2 stays at 2
    // and Up on row 0 stays at 0.
    _chosen = std::clamp(row, 0, static_cast<int>(_rows.size()) - 1);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const bool chosen = static_cast<int>(i) == _chosen;
        auto params = _rows[i]->params();
        params.color = AppColors::color(chosen ? AppColors::primary : AppColors::panelLightGrey);
        params.textColor = AppColors::color(chosen ? AppColors::white : AppColors::link);
        _rows[i]->setParams(params);
    }
    for (QWidget* w = _list; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(_rows[static_cast<std::size_t>(_chosen)]);
            break;
        }
}

void SameBarcodeChooser::take(int row) {
    // Also covers an empty list, where _chosen is 0 and Enter would otherwise read past the end.
    if (row < 0 || row >= static_cast<int>(_products.size())) return;
    *_result = _products[static_cast<std::size_t>(row)];
    // Closes only after the result is written, since the waiting coroutine reads it when the
    // dialog ends.
    closeDialogOf(this, kTaken);
}

void SameBarcodeChooser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Key events go to the focused widget, so the arrows work without a click first.
    setFocus(Qt::OtherFocusReason);
}

void SameBarcodeChooser::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down: return choose(_chosen + 1);
    case Qt::Key_Up: return choose(_chosen - 1);
    case Qt::Key_Return:
    case Qt::Key_Enter: return take(_chosen);
    case Qt::Key_Escape: return closeDialogOf(this, 0);
    // Other keys stop here and do not travel on to the parent widget.
    default: event->accept();
    }
}

QCoro::Task<std::optional<SaleProductEntity>> chooseSameBarcodeProduct(QWidget* over, std::vector<SaleProductEntity> products,
                                                                   bool wholesale) {
    // Shared ownership keeps the result readable after the chooser is gone; it stays empty if no
    // row was taken.
    auto result = std::make_shared<std::optional<SaleProductEntity>>();
    auto shown = showDialogCustom(over, new SameBarcodeChooser(std::move(products), wholesale, result));
    co_await std::move(shown);
    co_return *result;
}

}  // namespace marvo
