#include "features/sale/presentation/widgets/hotkey_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/short_cut_container_widget.h"

namespace marvo {

namespace {

struct Line {
    const char* label;
    std::vector<const char*> keys;
};

layout::Cell group(const char* title, const std::vector<Line>& lines) {
    auto* box = new QWidget;
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(px(Space::m));
    grid->setVerticalSpacing(px(Space::m));
    int row = 0;
    for (const auto& line : lines) {
        auto* label = styledText(l10n(line.label), TextStyle::body, Tone::normal);
        grid->addWidget(label, row, 0);
        auto* caps = new QWidget;
        auto* capsRow = new QHBoxLayout(caps);
        capsRow->setContentsMargins(0, 0, 0, 0);
        capsRow->setSpacing(7);
        for (const char* key : line.keys) {
            auto* cap = new ShortCutContainerWidget({QString::fromUtf8(key), AppColors::color(AppColors::borderGrey), std::nullopt});
            // "Enter" takes a wide cap; the others are square.
            if (QString::fromUtf8(key).size() > 2) cap->setFixedWidth(52);
            capsRow->addWidget(cap);
        }
        capsRow->addStretch(1);
        grid->addWidget(caps, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout::Column{styledText(l10n(title), TextStyle::sectionTitle, Tone::strong), table}.spacing(Space::l).attachTo(box);
    return layout::Cell{box, 0, Qt::AlignTop};
}

}  // namespace

HotkeySheet::HotkeySheet(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HotkeySheetWidget"));
    CustomButton::Params close;
    close.text = QStringLiteral("⌄");
    close.onPressed = std::move(onClose);
    close.height = 40;
    close.color = AppColors::color(AppColors::panelGrey);
    close.textColor = AppColors::color(AppColors::primary);
    _close = new CustomButton(close);
    _close->setObjectName(QStringLiteral("hotkeySheetClose"));
    _close->setFixedWidth(40);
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
