/*
 * Builds the bar of shortcut hints once, in the constructor: captions and key caps in one row,
 * with a button at the right end that calls openSheet. The caps only picture the keys and nothing
 * here listens for them, so a shortcut that changes elsewhere has to be changed in this row too.
 */
#include "features/sale/presentation/pages/sections/sale_hotkey_section.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

SaleHotkeySection::SaleHotkeySection(std::function<void()> openSheet, QWidget* parent) : Section(parent) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("HotkeyHeaderWidget"));
    bar->setFixedHeight(72);
    setSurface(bar, Surface::card);
    // Captions wrap at a width of 250, so a long translation grows downwards instead of pushing
    // the caps aside; the bar's fixed height of 72 limits how many lines can show.
    auto label = [](const char* key) {
        auto* l = styledText(l10n(key), TextStyle::caption, Tone::normal);
        l->setWordWrap(true);
        l->setMaximumWidth(250);
        return l;
    };
    // The round button that opens the sheet of every shortcut.
    auto* sheetButton = saleButton(QStringLiteral("⌃"), std::move(openSheet), AppColors::panelGrey, AppColors::primary, 40);
    sheetButton->setObjectName(QStringLiteral("hotkeySheetOpen"));
    sheetButton->setFixedWidth(40);
    layout::Row{label(msgKey("NEW_SALE_HOTKEY_CART_NAVIGATION")), saleKeyCap(QStringLiteral("↑")), saleKeyCap(QStringLiteral("↓")),
                layout::Gap{Space::xxl}, label(msgKey("NEW_SALE_HOTKEY_CHANGE_QUANTITY")), saleKeyCap(QStringLiteral("→")),
                saleKeyCap(QStringLiteral("←")), layout::Gap{Space::xxl}, label(msgKey("NEW_SALE_HOTKEY_PRODUCT_MANUAL_DISCOUNT")),
                saleKeyCap(QStringLiteral("S")), label(msgKey("NEW_SALE_HOTKEY_DELETE_PRODUCT")), saleKeyCap(QStringLiteral("D")),
                layout::stretch, sheetButton}
        .margins(Space::xxl, Space::none)
        .spacing(Space::s)
        .attachTo(bar);
    // Beside the cart's own inset.
    layout::Row{bar}.margins(Space::xxl, Space::none, Space::xxl, Space::none).attachTo(this);
}

}  // namespace marvo
