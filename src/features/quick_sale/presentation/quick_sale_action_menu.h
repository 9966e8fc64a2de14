#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"
#include "features/main_window/public/app_settings_cubit.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/permission_entity.h"

#include "shared/presentation/buttons/widget_button.h"

class QLabel;

namespace marvo {

class OnOffSwitch;
struct GroceryState;

// One tile of the menu, tappable as a whole: its icon at the top and its label at the bottom. A
// tile that holds a setting shows the setting's switch at its top left in place of the icon; a
// turn of the switch acts as a tap of the tile, and the switch shows what it is told (setOn).
class MenuTile : public WidgetButton {
    Q_OBJECT
public:
    MenuTile(const QString& label, const QString& icon, std::function<void()> act, QWidget* parent = nullptr);
    MenuTile(const QString& label, bool on, std::function<void()> act, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    [[nodiscard]] QString label() const;
    void setOn(bool on);
    // The setting's switch; none on an icon tile.
    [[nodiscard]] OnOffSwitch* toggle() const { return _toggle; }
    // The icon's picture; none on a switch tile.
    [[nodiscard]] QLabel* icon() const { return _icon; }

    static constexpr int kMinHeight = 112;
    static constexpr int kMaxHeight = 200;

private:
    MenuTile(const QString& label, QWidget* top, std::function<void()> act, QWidget* parent);
    QWidget* _top;
    QLabel* _label = nullptr;
    QLabel* _icon = nullptr;
    OnOffSwitch* _toggle = nullptr;
};

// A return the cashier picked from the menu: the sold order, the lines going back (each with the
// quantity to return as measurementValue), their marking codes by product, and whether the till's
// cashbox has a fiscal module.
struct QuickSaleReturn {
    OrderEntity order;
    std::vector<OrderItemEntity> lines;
    std::map<QString, std::vector<QString>> labels;
    bool hasCashboxEpos = false;
};

// A postponed order or a draft picked to be continued in a cheque.
struct QuickSaleDraft {
    OrderEntity order;
    bool isPostpone = false;
};

// Where the menu's return list looks: the till's shop, or every shop for a cashier who may take
// back other shops' sales.
[[nodiscard]] std::optional<QString> returnShopFilter(const std::map<QString, PermissionEntity>& permissions,
                                                      const std::optional<QString>& currentShopId);

// The menu's tiles that the cashier's rights open, the same rights as on the classic sale: returns
// and exchanges with "order-return"; changing the cashbox and closing the shift with
// "cashbox-shifts", where the company keeps its finances and the user is at a cashbox.
[[nodiscard]] bool offersReturns(const GroceryState& state);
[[nodiscard]] bool offersCashboxActions(const GroceryState& state);

// The menu's checkout-scale switch: the device setting that offers the scale buttons of the cart
// lines and of the line sheet. It follows the settings controller and redraws only when that
// setting or the settings' loading changes; a turn while the settings load changes nothing.
class ScaleSettingRow : public QWidget {
public:
    explicit ScaleSettingRow(std::shared_ptr<AppSettingsCubit> settings, QWidget* parent = nullptr);
    ~ScaleSettingRow() override;

    [[nodiscard]] OnOffSwitch* toggle() const { return _toggle; }
    // How often the row drew itself (tests).
    [[nodiscard]] int draws() const { return _draws; }

private:
    void draw(const AppSettingsState& state);
    void turned(bool value);

    std::shared_ptr<AppSettingsCubit> _settings;
    OnOffSwitch* _toggle = nullptr;
    Subscription _watch;
    bool _shownValue = false;
    bool _shownLoading = false;
    int _draws = 0;
    TaskScope _tasks;
};

}  // namespace marvo
