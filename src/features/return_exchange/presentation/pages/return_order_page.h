#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "features/return_exchange/presentation/blocs/order_bloc.h"

class QLabel;
class QBoxLayout;

namespace marvo {

class CustomButton;
class LocalStorage;

namespace return_exchange {

// One stored order: its lines to choose, its payments and details, and the confirm button that
// closes the screen with the chosen lines. The back button closes it without a result.
class ReturnOrderPage final : public Page<OrderBloc> {
public:
    // `onClose` receives the result; without it the page closes the sheet it sits in.
    ReturnOrderPage(std::shared_ptr<OrderBloc> bloc, LocalStorage& storage, QString orderId,
                    std::function<void(std::optional<ReturnOrderArguments>)> onClose = {}, QWidget* parent = nullptr);
    ~ReturnOrderPage() override;

    void confirm();
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }

protected:
    void render(const OrderState& state) override;

private:
    void finish(std::optional<ReturnOrderArguments> result);
    void renderHeading(const OrderEntity& order, const QString& currency);
    // The lines to choose, the lines returned before, the payments and the details.
    void renderLines(const OrderState& state, const QString& currency);

    LocalStorage& _storage;
    std::function<void(std::optional<ReturnOrderArguments>)> _onClose;
    QWidget* _content = nullptr;
    QBoxLayout* _contentLayout = nullptr;
    CustomButton* _confirm = nullptr;
};

}  // namespace return_exchange
}  // namespace marvo
