#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "features/open_cashbox/presentation/blocs/open_cashbox_bloc.h"
#include "features/open_cashbox/public/open_cashbox_page_params.h"

class QLabel;

namespace marvo {

namespace layout {
class NamedStack;
}
class ConnectivityService;
class CustomTextField;
class KeyValueStore;
class LocalStorage;
class SearchOption;

namespace open_cashbox {

// Choose a cashbox, see its shift and balances, then open a shift or join the open one. The page
// reports the joined shift to its host and never closes itself.
class OpenCashboxPage final : public Page<OpenCashboxBloc> {
public:
    // `connectivity` may be null: the stored flag "internetConnection" is read on every render.
    OpenCashboxPage(std::shared_ptr<OpenCashboxBloc> bloc, LocalStorage& storage, KeyValueStore& settings,
                    ConnectivityService* connectivity, OpenCashboxPageParams params, QWidget* parent = nullptr);
    ~OpenCashboxPage() override;

    [[nodiscard]] const std::optional<QString>& selectedCashboxId() const { return _selected; }
    // The button's tap (also reached by tests).
    void confirm();
    // Re-reads the stored connectivity flag (the connectivity stream calls it).
    void onConnectivityChanged();

protected:
    void render(const OpenCashboxState& state) override;
    void onEffect(const OpenCashboxEffect& effect) override;

private:
    [[nodiscard]] QWidget* buildLeft();
    [[nodiscard]] QWidget* buildRight();
    [[nodiscard]] QWidget* buildFields();
    void renderLeft(const OpenCashboxState& state);
    void renderRight(const OpenCashboxState& state);
    void choose(const QString& cashboxId);
    void clearChoice();
    [[nodiscard]] bool online() const;
    [[nodiscard]] bool busy(const OpenCashboxState& state) const;
    // The selected cashbox's state when it has been read.
    [[nodiscard]] const CashBoxStatusEntity* knownStatus(const OpenCashboxState& state) const;

    LocalStorage& _storage;
    KeyValueStore& _settings;
    OpenCashboxPageParams _params;
    std::optional<QString> _selected;
    QString _deviceName;
    // The button was pressed while the chosen cashbox's status was still loading: the press is
    // carried out as soon as the status is known, not dropped.
    bool _confirmWhenReady = false;
    QString _amountInitial;
    QString _commentInitial;

    QLabel* _statusText = nullptr;
    QWidget* _closedDot = nullptr;
    QWidget* _openDot = nullptr;
    layout::NamedStack* _balances = nullptr;
    QLabel* _cashLine = nullptr;
    QLabel* _cashlessLine = nullptr;
    CustomTextField* _deviceField = nullptr;
    SearchOption* _picker = nullptr;
    CustomTextField* _amountField = nullptr;
    CustomTextField* _commentField = nullptr;
    QLabel* _buttonText = nullptr;
};

}  // namespace open_cashbox
}  // namespace marvo
