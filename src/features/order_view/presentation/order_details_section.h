#pragma once

#include "core/presentation/page.h"
#include "features/order_view/presentation/order_bloc.h"

class QBoxLayout;

namespace marvo::order_view {

struct DetailsSlice {
    OrderEntity order;
    std::optional<QString> cashboxName;
    bool financesEnabled = false;
    QString currency;
    bool operator==(const DetailsSlice&) const = default;
};

// Payments, the cart (sold lines, then returned ones) and the particulars of one order.
class OrderDetailsSection : public Section<DetailsSlice> {
public:
    explicit OrderDetailsSection(QWidget* parent = nullptr);

protected:
    void render(const DetailsSlice& slice) override;

private:
    QBoxLayout* _body = nullptr;
};

}  // namespace marvo::order_view
