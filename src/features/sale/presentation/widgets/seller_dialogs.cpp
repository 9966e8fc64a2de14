/*
 * Builds three modal choosers (a seller to add, a seller to move items to, a product among
 * several) and the coroutines that show them. A coroutine and its dialog share one optional: the
 * dialog writes the choice into it and then closes itself, and the coroutine, resumed after the
 * closing, returns what it finds there. The write must therefore come before closeSaleDialog. The
 * close buttons write nothing, so a cancelled dialog yields an empty optional. The result of
 * showDialogCustom is not looked at; the optional alone carries the answer.
 */
#include "features/sale/presentation/widgets/seller_dialogs.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/till/public/discount_limit_errors.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

using namespace sale_dialogs;

namespace {

// The seller list shows a few rows before it scrolls.
constexpr int listMinHeight = 240;

}  // namespace

// ---- Choosers ---------------------------------------------------------------------------------

SelectSellerDialog::SelectSellerDialog(std::vector<UserEntity> sellers, std::vector<UserEntity> onSale,
                                       std::shared_ptr<std::optional<Choice>> result, QWidget* parent)
    : QWidget(parent), _sellers(std::move(sellers)), _onSale(std::move(onSale)), _result(std::move(result)) {
    setObjectName(QStringLiteral("SelectSellerDialog"));
    setMinimumWidth(600);
    auto* close = closeButton([this] { closeSaleDialog(this, 0); });
    auto* search = plainInput(l10n(msgKey("NEW_SALE_ENTER_SELLER_NAME_HINT")));
    search->setObjectName(QStringLiteral("sellerSearch"));
    // Every edit rebuilds the rows through filter(), so there is no separate search button or
    // delay.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { filter(t); });
    // The column hands its inner layout out through _list, which filter() fills. This has to
    // happen before the first call of filter(), because that call dereferences _list.
    auto* scroll = layout::scroll(layout::Column{}.spacing(Space::s).into(_list).widget());
    scroll->setMinimumHeight(listMinHeight);
    layout::Column{layout::Row{close, layout::Cell{styledText(l10n(msgKey("NEW_SALE_ADD_SELLER")), TextStyle::sectionTitle, Tone::strong), 1}},
                   search, layout::Cell{scroll, 1}}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
    // The first fill: an empty text is contained in every name, so all sellers not yet on the sale
    // are listed.
    filter({});
}

// Rebuilds the rows from scratch out of _sellers. It keeps those whose name contains the text and
// who are not in _onSale, and leaves both vectors untouched, so a shorter text brings rows back.
void SelectSellerDialog::filter(const QString& text) {
    // takeAt() removes the item from the layout but deletes neither it nor its widget, so both are
    // deleted here. The closing stretch has no widget, and deleting a null pointer does nothing.
    while (auto* item = _list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Both sides are lowercased, so case does not matter. The text is not trimmed and is matched
    // against "first last" as one string: "n l" finds "Ann Lee", while "lee ann" does not.
    const QString q = text.toLower();
    for (std::size_t i = 0; i < _sellers.size(); ++i) {
        const auto& s = _sellers[i];
        const QString name = s.firstName.value_or(QString()) + QLatin1Char(' ') + s.lastName.value_or(QString());
        if (!name.toLower().contains(q)) continue;
        // Sellers are compared by id, not by name. Two absent ids compare equal, so a seller
        // without an id is hidden as soon as one on the sale has none either.
        const bool onSale = std::any_of(_onSale.begin(), _onSale.end(), [&](const UserEntity& u) { return u.id == s.id; });
        if (onSale) continue;
        // The colour follows the position in the full seller list, not the position among the
        // shown rows, so a seller keeps the same colour while the search text changes.
        const int colour = static_cast<int>(i);
        CustomButton::Params p;
        p.text = QStringLiteral("● ") + name.trimmed();
        p.color = AppColors::color(AppColors::panelGrey);
        p.textColor = AppColors::sellerColor(colour);
        // The handler holds its own copy of the seller, since s refers to an element of the
        // vector. The stored colour index is wrapped to the palette size: with a palette of 8, the
        // seller at index 10 would be stored with colour 2.
        p.onPressed = [this, s, colour] {
            *_result = Choice{s, colour % static_cast<int>(AppColors::sellerColors.size())};
            closeSaleDialog(this, 1);
        };
        auto* row = new CustomButton(p);
        // shownIds() reads this property back; a seller without an id gets an empty string.
        row->setProperty("sellerId", s.id.value_or(QString()));
        _list->addWidget(row);
    }
    // The stretch goes in last so that a few rows stay at the top instead of spreading over the
    // height. The next filter() removes it together with the rows.
    _list->addStretch(1);
}

// Reads the ids from the row widgets in display order, so it reflects the current search. The
// stretch is skipped because its item has no widget.
std::vector<QString> SelectSellerDialog::shownIds() const {
    std::vector<QString> out;
    for (int i = 0; i < _list->count(); ++i)
        if (auto* w = _list->itemAt(i)->widget()) out.push_back(w->property("sellerId").toString());
    return out;
}

ChangeSellerDialog::ChangeSellerDialog(std::vector<UserEntity> sellers, std::shared_ptr<std::optional<QString>> result,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ChangeSellerDialog"));
    setFixedWidth(784);
    auto* close = closeButton([this] { closeSaleDialog(this, 0); });
    // A tap is kept here and not in the result. The result is written only by the move button, so
    // closing the dialog after a tap still counts as no choice.
    auto chosen = std::make_shared<std::optional<QString>>();
    QBoxLayout* row = nullptr;
    auto* options = layout::Row{}.spacing(Space::xs).into(row).widget();
    for (const auto& s : sellers) {
        CustomButton::Params p;
        p.text = personName(s.firstName, s.lastName);
        p.height = 44;
        p.color = AppColors::color(AppColors::panelGrey);
        p.textColor = AppColors::color(AppColors::textGrey);
        auto* b = new CustomButton(p);
        b->setProperty("sellerId", s.id.value_or(QString()));
        // The handler needs the pointer to its own button, so the button is made first without a
        // handler and gets the completed params through setParams() below.
        p.onPressed = [chosen, b, options, id = s.id.value_or(QString())] {
            *chosen = id;
            // Keeps one button highlighted by recolouring all of them. The buttons are found as
            // children of the options widget, which they become when they are added to its layout.
            // Each one's current params are read and written back, so its text and handler
            // survive.
            for (auto* other : options->findChildren<CustomButton*>()) {
                auto q = other->params();
                q.color = AppColors::color(other == b ? AppColors::primary : AppColors::panelGrey);
                q.textColor = other == b ? AppColors::color(AppColors::white) : AppColors::color(AppColors::textGrey);
                other->setParams(q);
            }
        };
        b->setParams(p);
        row->addWidget(b);
    }
    // Pressed before any tap, this copies an empty optional and closes with 0, just as the close
    // button does.
    auto* move = greyButton(l10n(msgKey("NEW_SALE_MOVE")), [this, chosen, result] {
        *result = *chosen;
        closeSaleDialog(this, chosen->has_value() ? 1 : 0);
    }, AppColors::error);
    move->setObjectName(QStringLiteral("sellerMove"));
    layout::Column{layout::Row{close, layout::Cell{styledText(l10n(msgKey("NEW_SALE_DELETE_SELLER")), TextStyle::sectionTitle, Tone::strong), 1}},
                   styledText(l10n(msgKey("NEW_SALE_CHOOSE_ACTION")), TextStyle::body, Tone::normal),
                   styledText(l10n(msgKey("NEW_SALE_DELETE_SELLER_AND_MOVE_ITEMS")), TextStyle::bodySmall, Tone::normal),
                   options, move}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
}

SelectProductDialog::SelectProductDialog(std::vector<SaleProductEntity> products, bool wholesale,
                                         std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SelectProductDialog"));
    setFixedSize(768, 397);
    auto* close = closeButton([this] { closeSaleDialog(this, 0); });
    QBoxLayout* list = nullptr;
    auto* host = layout::Column{}.spacing(Space::l).into(list).widget();
    for (const auto& p : products) {
        const double wholesalePrice = p.wholesalePrice ? p.wholesalePrice->toDouble() : 0.0;
        // The wholesale price counts only in wholesale mode and only when it is not zero;
        // otherwise the retail price is shown, or 0 when that is missing too. With wholesale 0 and
        // retail 12000, the row shows 12000 in either mode.
        const double price = wholesale && wholesalePrice != 0 ? wholesalePrice : (p.retailPrice ? p.retailPrice->toDouble() : 0.0);
        CustomButton::Params bp;
        bp.text = p.name.value_or(QString()) + QStringLiteral("   ") + FormatNumber::formatNumber(price);
        bp.color = AppColors::color(AppColors::panelLightGrey);
        bp.textColor = AppColors::color(AppColors::link);
        // The whole product is copied into the handler, because p refers to an element of the
        // constructor's parameter, which is gone by the time of a press.
        bp.onPressed = [this, p, result] {
            *result = p;
            closeSaleDialog(this, 1);
        };
        auto* row = new CustomButton(bp);
        row->setProperty("productId", p.id.value_or(QString()));
        list->addWidget(row);
    }
    list->addStretch(1);
    layout::Column{layout::Row{layout::Cell{styledText(l10n(msgKey("SELECT_PRODUCT")), TextStyle::sectionTitle, Tone::strong), 1}, close},
                   layout::Cell{layout::scroll(host), 1}}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
}

// The coroutine keeps its own reference to the result, so the choice can still be read after the
// dialog is gone.
QCoro::Task<std::optional<SelectSellerDialog::Choice>> askSeller(QWidget* context, std::vector<UserEntity> sellers,
                                                                 std::vector<UserEntity> onSale) {
    auto result = std::make_shared<std::optional<SelectSellerDialog::Choice>>();
    auto* content = new SelectSellerDialog(std::move(sellers), std::move(onSale), result);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
    co_return *result;
}

QCoro::Task<std::optional<QString>> askNewSeller(QWidget* context, std::vector<UserEntity> sellers) {
    auto result = std::make_shared<std::optional<QString>>();
    auto* content = new ChangeSellerDialog(std::move(sellers), result);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
    co_return *result;
}

QCoro::Task<std::optional<SaleProductEntity>> askSameBarcodeProduct(QWidget* context,
                                                                   std::vector<SaleProductEntity> products,
                                                                   bool wholesale) {
    auto result = std::make_shared<std::optional<SaleProductEntity>>();
    auto* content = new SelectProductDialog(std::move(products), wholesale, result);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
    co_return *result;
}

}  // namespace marvo
