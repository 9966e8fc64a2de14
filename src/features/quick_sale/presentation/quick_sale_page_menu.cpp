#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/quick_sale/presentation/quick_sale_action_menu.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/decorations.h"

// The quick-sale page's menu of less frequent actions: wholesale prices, postponing, the note,
// returns and drafts, the cashbox, and the scale and receipt settings of the till.

namespace marvo {

QWidget* QuickSalePage::buildActionsPage() {
    auto tile = [](const char* key, const char* icon, const char* name, std::function<void()> act) {
        auto* t = new MenuTile(l10n(key), QString::fromLatin1(icon), std::move(act));
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };
    // The wholesale prices hold a setting: the tile shows it as a switch, and the menu stays to show
    // it turned.
    _wholesaleTile = new MenuTile(l10n("ACTION_WHOLESALE_PRICES"), controller().state().wholeSaleEnabled,
                                  [this] { controller().add(GroceryWholeSaleToggleEvent{}); });
    _wholesaleTile->setObjectName(QStringLiteral("grocery_action_wholesale"));
    auto* postpone = tile("ACTION_POSTPONE_SALE", "sandWatch", "grocery_action_postpone",
                          [this] { _tasks.start(postponeActiveCheque(), QStringLiteral("QuickSalePage: postpone")); });
    _noteTile = tile("ACTION_MAKE_NOTE", "noteFilled", "grocery_action_note", [this] { showLeftPage(QuickSaleLeftPage::notes); });
    auto* returns = tile("ACTION_RETURNS_EXCHANGES", "exchange", "grocery_action_returns",
                         [this] { _tasks.start(startReturn(), QStringLiteral("QuickSalePage: return")); });
    auto* drafts = tile("ACTION_DRAFTS_POSTPONED", "time", "grocery_action_drafts",
                        [this] { _tasks.start(restoreDraft(), QStringLiteral("QuickSalePage: drafts")); });
    auto* cashbox = tile("ACTION_CHANGE_CASHBOX", "cashBox", "grocery_action_change_cashbox",
                         [this] { _tasks.start(changeCashbox(), QStringLiteral("QuickSalePage: change cashbox")); });
    auto* close = tile("ACTION_CLOSE_CASHBOX", "openLock", "grocery_action_close_shift",
                       [this] { _tasks.start(closeShift(), QStringLiteral("QuickSalePage: close shift")); });
    using layout::Cell;
    auto* first = layout::Row{Cell{_wholesaleTile, 1}, Cell{postpone, 1}, Cell{_noteTile, 1}}.spacing(Space::s).margins(Space::none).widget();
    auto* second = layout::Row{Cell{returns, 1}, Cell{drafts, 1}}.spacing(Space::s).margins(Space::none).widget();
    _cashboxActions = layout::Row{Cell{cashbox, 1}, Cell{close, 1}}.spacing(Space::s).margins(Space::none).widget();
    auto* content = new QWidget;
    QBoxLayout* column = nullptr;
    layout::Column{layout::Row{new CircularButton({[this] { showLeftPage(QuickSaleLeftPage::products); }}),
                               layout::Cell{styledText(l10n("ACTION_MENU"), TextStyle::sectionTitle, Tone::strong), 1}}
                       .spacing(Space::m)}
        .spacing(Space::m)
        .into(column)
        .attachTo(content);
    // The rows take the height there is, up to the tiles' own; what is left stays below.
    for (QWidget* row : {first, second, _cashboxActions}) {
        row->setMaximumHeight(MenuTile::kMaxHeight);
        column->addWidget(row, 10);
    }
    column->addWidget(new DottedLine);
    if (_host.appSettings) column->addWidget(new ScaleSettingRow(_host.appSettings));
    if (_host.printModeSetting) column->addWidget(_host.printModeSetting());
    column->addStretch(1);
    // In a scroll area, so that the tiles' own height never makes the left panel (and with it the
    // window) taller than the till's screen while another page shows the keyboard.
    return layout::scroll(content);
}

// A return from the menu: the sale screen's return list (this shop's sales unless the cashier may
// take back other shops' too) and the returned lines' codes, then a return cheque for them.
QCoro::Task<> QuickSalePage::startReturn() {
    if (!_host.pickReturn) co_return;
    const GroceryState& s = controller().state();
    const auto shop = returnShopFilter(s.permissions, s.user ? s.user->currentShopId : std::nullopt);
    const auto covered = _gate->cover();
    auto picking = _host.pickReturn(this, shop);
    const std::optional<QuickSaleReturn> picked = co_await _tasks.guard(std::move(picking));
    if (!picked) co_return;
    controller().add(GroceryCreateReturnEvent{picked->lines, picked->order, picked->labels, picked->hasCashboxEpos});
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

}  // namespace marvo
