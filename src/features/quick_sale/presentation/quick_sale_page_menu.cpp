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
    auto item = [](const char* key, const char* name, std::function<void()> act) {
        auto* b = button(l10n(key), ButtonKind::secondary, std::move(act));
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* wholesale = item("GROCERY_ACTION_WHOLESALE", "grocery_action_wholesale", [this] {
        controller().add(GroceryWholeSaleToggleEvent{});
        showLeftPage(QuickSaleLeftPage::products);
    });
    auto* postpone = item("GROCERY_ACTION_POSTPONE", "grocery_action_postpone",
                          [this] { _tasks.start(postponeActiveCheque(), QStringLiteral("QuickSalePage: postpone")); });
    auto* notes = item("GROCERY_ACTION_NOTE", "grocery_action_note", [this] { showLeftPage(QuickSaleLeftPage::notes); });
    auto* returns = item("GROCERY_ACTION_RETURNS", "grocery_action_returns",
                         [this] { _tasks.start(startReturn(), QStringLiteral("QuickSalePage: return")); });
    auto* drafts = item("GROCERY_ACTION_DRAFTS", "grocery_action_drafts",
                        [this] { _tasks.start(restoreDraft(), QStringLiteral("QuickSalePage: drafts")); });
    auto* cashbox = item("GROCERY_ACTION_CHANGE_CASHBOX", "grocery_action_change_cashbox",
                         [this] { _tasks.start(changeCashbox(), QStringLiteral("QuickSalePage: change cashbox")); });
    auto* close = item("GROCERY_ACTION_CLOSE_SHIFT", "grocery_action_close_shift",
                       [this] { _tasks.start(closeShift(), QStringLiteral("QuickSalePage: close shift")); });
    using layout::Cell;
    std::vector<QWidget*> body{
        layout::Row{Cell{wholesale, 1}, Cell{postpone, 1}, Cell{notes, 1}}.spacing(Space::s).widget(),
        layout::Row{Cell{returns, 1}, Cell{drafts, 1}}.spacing(Space::s).widget(),
        _cashboxActions = layout::Row{Cell{cashbox, 1}, Cell{close, 1}}.spacing(Space::s).widget(),
        new DottedLine,
    };
    if (_host.appSettings) body.push_back(new ScaleSettingRow(_host.appSettings));
    if (_host.printModeSetting) body.push_back(_host.printModeSetting());
    auto* content = new QWidget;
    QBoxLayout* column = nullptr;
    layout::Column{layout::Row{new CircularButton({[this] { showLeftPage(QuickSaleLeftPage::products); }}),
                               layout::Cell{styledText(l10n("GROCERY_SECTION_MENU"), TextStyle::sectionTitle, Tone::strong), 1}}
                       .spacing(Space::m)}
        .spacing(Space::m)
        .into(column)
        .attachTo(content);
    for (QWidget* w : body) column->addWidget(w);
    column->addStretch();
    return content;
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
