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

namespace marvo {

class OnOffSwitch;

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
