#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "shared/domain/order_entity.h"

namespace marvo {

// One card of the payments section, before it becomes a view.
struct PaymentCard {
    enum class Icon { cash, card, undo };
    QString title;
    double amount = 0;
    std::optional<QColor> valueColor;  // blue when absent
    Icon icon = Icon::cash;
    bool marvoPay = false;
};
// Every payment, the balance part, the part on credit and the change, in that order.
[[nodiscard]] std::vector<PaymentCard> paymentCardsOf(const OrderEntity& order);

// One card of the details section: a translated label over a value.
struct DetailCard {
    QString labelKey;
    QString value;
    std::optional<QString> secondLine;  // the client's phones
    int width = 312;
};
[[nodiscard]] std::vector<DetailCard> detailCardsOf(const OrderEntity& order, const std::optional<QString>& cashboxName,
                                                    bool financesEnabled, const QString& currency);

// A 208-wide payment card: title (with an optional badge) over the value, an icon at the right.
class PaymentDetails : public QWidget {
public:
    PaymentDetails(const QString& title, const QString& value, int width = 208,
                   std::optional<QColor> valueColor = std::nullopt, QWidget* icon = nullptr, QWidget* badge = nullptr,
                   QWidget* parent = nullptr);
};

// The small logo badge of payments made through the MarvoPay QR service.
class MarvoPayBadge : public QWidget {
public:
    static constexpr int side = 24;
    explicit MarvoPayBadge(QWidget* parent = nullptr);
};

// Payments of one order. `currency` is the company's retail currency code.
class PaymentsSection : public QWidget {
public:
    explicit PaymentsSection(const OrderEntity& order, const QString& currency = QStringLiteral("UZS"),
                             QWidget* parent = nullptr);
};

// When, where, who, cashbox, shift, cashback and description of one order.
class DetailsSection : public QWidget {
public:
    DetailsSection(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled,
                   const QString& currency = QStringLiteral("UZS"), QWidget* parent = nullptr);
};

}  // namespace marvo
