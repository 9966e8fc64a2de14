/*
 * Builds the action menu's tiles and scale row, and answers which entries a cashier is offered.
 * Both public tile constructors make their top widget first and hand it to the private one, which
 * does the layout. The scale row works as a loop: a turn of the switch starts a write through the
 * settings controller, and the state streamed back redraws the row. The rights checks depend only
 * on the arguments passed in and keep nothing.
 */
#include "features/quick_sale/presentation/quick_sale_action_menu.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/quick_sale/presentation/grocery_state.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo {

namespace {

QLabel* menuTileIcon(const QString& name) {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(name, AppColors::color(AppColors::primary), 32));
    return icon;
}

}  // namespace

MenuTile::MenuTile(const QString& label, QWidget* top, std::function<void()> act, QWidget* parent)
    : WidgetButton(new QWidget, {.onTap = std::move(act), .color = AppColors::color(AppColors::white), .padding = QMargins(16, 16, 16, 16)},
                   parent),
      _top(top) {
    // Every press lands on the tile itself: the switch and the icon only show.
    _top->setAttribute(Qt::WA_TransparentForMouseEvents);
    _label = styledText(label, TextStyle::body, Tone::strong);
    _label->setWordWrap(true);
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout::Column{layout::Cell{_top, 0, Qt::AlignLeft | Qt::AlignTop}, layout::stretch, _label}
        .spacing(Space::s)
        .margins(Space::none)
        .attachTo(child());
    // With the Expanding policy the tile fills the room it is given, while its height stays within
    // 112 to 200 pixels.
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

MenuTile::MenuTile(const QString& label, const QString& icon, std::function<void()> act, QWidget* parent)
    : MenuTile(label, menuTileIcon(icon), std::move(act), parent) {
    // The cast holds because `menuTileIcon` made this very widget; `_toggle` stays null, so
    // `setOn` does nothing on an icon tile.
    _icon = static_cast<QLabel*>(_top);
}

// `act` is copied for the switch and again for the tile, not moved: the order in which arguments
// are evaluated is unspecified, so a move could leave the switch's copy empty.
MenuTile::MenuTile(const QString& label, bool on, std::function<void()> act, QWidget* parent)
    : MenuTile(label, new OnOffSwitch(on, [act](bool) { if (act) act(); }), act, parent) {
    _toggle = static_cast<OnOffSwitch*>(_top);
    _toggle->setOnColour(AppColors::color(AppColors::success));
}

void MenuTile::setLabel(const QString& label) { _label->setText(label); }
QString MenuTile::label() const { return _label->text(); }
void MenuTile::setOn(bool on) {
    if (_toggle) _toggle->setValue(on);
}

std::optional<QString> returnShopFilter(const std::map<QString, PermissionEntity>& permissions,
                                        const std::optional<QString>& currentShopId) {
    const auto other = permissions.find(QStringLiteral("return-from-another-store"));
    if (other != permissions.end() && other->second.isActive) return std::nullopt;
    // A till with no known shop yields an empty id rather than no value, since no value means
    // every shop.
    return currentShopId.value_or(QString());
}

bool offersReturns(const GroceryState& state) { return state.isActive(QStringLiteral("order-return")); }

bool offersCashboxActions(const GroceryState& state) {
    // `user` is tested before it is dereferenced, so this order matters.
    return state.financesEnabled && state.user && !state.user->currentCashboxId.isEmpty() &&
           state.isActive(QStringLiteral("cashbox-shifts"));
}

ScaleSettingRow::ScaleSettingRow(std::shared_ptr<AppSettingsCubit> settings, QWidget* parent)
    : QWidget(parent), _settings(std::move(settings)) {
    setObjectName(QStringLiteral("grocery_scale_setting"));
    setSurface(this, Surface::panel);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("scales"), AppColors::color(AppColors::textGrey), 24));
    auto* title = styledText(l10n("CHECKOUT_SCALES"), TextStyle::body, Tone::strong);
    setPlainToolTip(title, l10n("CHECKOUT_SCALES_DESCRIPTION"));
    _toggle = new OnOffSwitch(_settings->state().settings.readScaleWeight, [this](bool value) { turned(value); });
    layout::Row{icon, layout::Cell{title, 1}, _toggle}.spacing(Space::m).margins(Space::l, Space::m).attachTo(this);
    // What is on show is recorded before listening starts, so a state where only some other
    // setting changed matches both fields and is dropped by the listener.
    _shownValue = _settings->state().settings.readScaleWeight;
    _shownLoading = _settings->state().isLoading;
    _toggle->setEnabled(!_shownLoading);
    _watch = _settings->stream().listen([this](const AppSettingsState& s) {
        if (s.settings.readScaleWeight == _shownValue && s.isLoading == _shownLoading) return;
        draw(s);
    });
}

ScaleSettingRow::~ScaleSettingRow() {
    _tasks.end();
    // The listener captures `this`, so it must not outlive the row.
    _watch.cancel();
}

// Counts redraws only: the constructor's first showing leaves `draws()` at 0.
void ScaleSettingRow::draw(const AppSettingsState& state) {
    _shownValue = state.settings.readScaleWeight;
    _shownLoading = state.isLoading;
    _toggle->setValue(_shownValue);
    _toggle->setEnabled(!_shownLoading);
    ++_draws;
}

void ScaleSettingRow::turned(bool value) {
    // While the settings are read, what is stored is not known yet: the switch stays as it is.
    if (_settings->state().isLoading) return;
    // `_shownValue` is left alone here: with false on show and true stored, the streamed state
    // differs from it and `draw` runs.
    _tasks.start(_settings->setReadScaleWeight(value), QStringLiteral("ScaleSettingRow: read the scale's weight"));
}

}  // namespace marvo
