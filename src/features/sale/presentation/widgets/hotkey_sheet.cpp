/*
 * Builds a static sheet that lists the sale screen's keyboard shortcuts in four titled groups,
 * each line a translated label with drawn key caps. The constructor describes the groups as data;
 * group lays out one of them as a grid and calls caps for the keys of each line. Nothing here
 * handles a key or reads a binding, so a changed shortcut has to be changed in these tables by
 * hand. Labels are translated once, during construction.
 */
#include "features/sale/presentation/widgets/hotkey_sheet.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/short_cut_container_widget.h"

namespace marvo {

namespace {

// The label is a localization key, not text to show. Both members hold bare pointers, so they must
// point to strings that outlive the building of the sheet, as the literals below do.
struct Line {
    const char* label;
    std::vector<const char*> keys;
};

// "Enter" takes a wide cap; the others are square.
constexpr int wideCapWidth = 52;
// Used for height and width alike, which keeps the close button square.
constexpr int closeSize = 40;

QWidget* caps(const std::vector<const char*>& keys) {
    QBoxLayout* row = nullptr;
    auto* box = layout::Row{}.spacing(Space::xs).into(row).widget();
    for (const char* key : keys) {
        auto* cap = new ShortCutContainerWidget({QString::fromUtf8(key), AppColors::color(AppColors::borderGrey), std::nullopt});
        // Counts characters after decoding, not bytes: an arrow takes three bytes in UTF-8 but is
        // one character, so it keeps the normal cap, as does "F1" with two. "Enter" has five and
        // gets the wide one.
        if (QString::fromUtf8(key).size() > 2) cap->setFixedWidth(wideCapWidth);
        row->addWidget(cap);
    }
    // The stretch takes up the spare width, so the caps stay together at the left.
    row->addStretch(1);
    return box;
}

layout::Cell group(const char* title, const std::vector<Line>& lines) {
    QGridLayout* grid = nullptr;
    // Only the second column stretches; the labels take the width they need, and the caps of a
    // group therefore start at the same edge.
    auto* table = layout::Grid{}.spacing(Space::m).columnStretches({0, 1}).into(grid).widget();
    int row = 0;
    for (const auto& line : lines) {
        grid->addWidget(styledText(l10n(line.label), TextStyle::body, Tone::normal), row, 0);
        grid->addWidget(caps(line.keys), row, 1);
        ++row;
    }
    auto* box = layout::Column{styledText(l10n(title), TextStyle::sectionTitle, Tone::strong), table}.spacing(Space::l).widget();
    // Aligned to the top so that a group of three lines starts level with a neighbour of four.
    return layout::Cell{box, 0, Qt::AlignTop};
}

}  // namespace

HotkeySheet::HotkeySheet(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HotkeySheetWidget"));
    CustomButton::Params close;
    close.text = QStringLiteral("⌄");
    // The button only calls the owner's callback; the sheet does not close or delete itself.
    close.onPressed = std::move(onClose);
    close.height = closeSize;
    close.color = AppColors::color(AppColors::panelGrey);
    close.textColor = AppColors::color(AppColors::primary);
    _close = new CustomButton(close);
    _close->setObjectName(QStringLiteral("hotkeySheetClose"));
    _close->setFixedWidth(closeSize);
    const layout::Row firstRow{
        group("NEW_SALE_HOTKEYS_SEARCH_AND_ADD", {{"GROCERY_SEARCH_PRODUCTS_HINT", {"/"}},
                                                  {"NEW_SALE_HOTKEY_CART_NAVIGATION", {"↑", "↓"}},
                                                  {"NEW_SALE_HOTKEY_ADD_PRODUCT", {"Enter"}}}),
        layout::Gap{Space::xxxl},
        group("NEW_SALE_CART", {{"NEW_SALE_HOTKEY_CART_NAVIGATION", {"↑", "↓"}},
                                {"NEW_SALE_HOTKEY_CHANGE_QUANTITY", {"→", "←"}},
                                {"NEW_SALE_HOTKEY_PRODUCT_MANUAL_DISCOUNT", {"S"}},
                                {"NEW_SALE_HOTKEY_DELETE_PRODUCT", {"D"}}}),
        layout::stretch};
    const layout::Row secondRow{
        group("NEW_SALE_HOTKEYS_CLIENT_AND_DISCOUNT", {{"NEW_SALE_HOTKEY_ADD_CLIENT", {"J"}},
                                                       {"NEW_SALE_HOTKEY_RECEIPT_MANUAL_DISCOUNT", {"K"}},
                                                       {"NEW_SALE_HOTKEY_SWITCH_DISCOUNT_TYPE", {"→", "←"}}}),
        layout::Gap{Space::xxxl},
        group("PAYMENT_TITLE", {{"NEW_SALE_HOTKEY_SELECT_PAYMENT_TYPE", {"L"}},
                                {"NEW_SALE_HOTKEY_QUICK_CASH_PAYMENT", {"F1"}},
                                {"NEW_SALE_HOTKEY_QUICK_UZCARD_PAYMENT", {"F2"}}}),
        layout::stretch};
    layout::Column{layout::Row{styledText(l10n("NEW_SALE_HOTKEYS_TITLE"), TextStyle::pageTitle, Tone::strong), layout::stretch,
                               _close},
                   layout::Gap{Space::xxl}, firstRow, layout::Gap{Space::xxl}, secondRow, layout::stretch}
        .margins(Space::xxl)
        .attachTo(this);
}

}  // namespace marvo
