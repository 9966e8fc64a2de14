#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "features/till/public/sale_order_entity.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/shop_entity.h"

class QPainter;

namespace marvo {

// The inputs of the on-screen receipt preview, set by the payment screen.
struct ReceiptInputs {
    std::optional<ChequeEntity> cheque;
    SaleOrderEntity order;
    ShopEntity shop;
    QString cashierName;
    CustomerEntity customer;
    double totalPriceItems = 0;
    PaymentTypeMap<double> selectedPaymentTypes;
    std::vector<SaleOrderItemEntity> returnItems;
    bool isRefund = false;
    bool sendEpos = false;
    QString currency = QStringLiteral("UZS");
    int retailPrecision = 0;
};

// One drawn row of the receipt, top to bottom.
struct ReceiptRow {
    enum class Kind { logo, title, text, info, row, separator, socials, barcode, footer };
    Kind kind = Kind::text;
    QString left;   // info: the option's name with ": "; footer: the template's HTML
    QString right;  // info: the value
    bool bold = false;
    bool italic = false;
    bool struck = false;
    int size = 12;
    // socials: (network, shown value) in the template's order
    std::vector<std::pair<QString, QString>> links;
    int height = 0;  // laid out when built (socials, footer); 0: by kind
    bool operator==(const ReceiptRow&) const = default;
};

// The paper-like receipt of the payment screen: what the printed receipt will roughly look like.
// The information lines, their date and time and the barcode flag are taken once, when the
// preview is created; everything else follows the current inputs.
class Receipt : public QWidget {
public:
    static constexpr int paperWidth = 320;

    // `now`: the moment of the preview on the shop's clock (ShopClock), as the printed receipt
    // stamps the sale.
    Receipt(ReceiptInputs inputs, QDateTime now, QWidget* parent = nullptr);
    void setInputs(ReceiptInputs inputs);
    [[nodiscard]] const std::vector<ReceiptRow>& rows() const { return _rows; }
    [[nodiscard]] const QStringList& informationLines() const { return _information; }
    [[nodiscard]] bool hasBarcode() const { return _barcode; }

    // The VAT included in an amount, to 2 decimals.
    [[nodiscard]] static double calculateNds(double amount, double rate);
    // Whole percent of a line's discount; 0 when not finite.
    [[nodiscard]] static double discountPercent(const SaleOrderItemEntity& line, double quantity);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    // The rows of one sold or returned line.
    void addLineRows(std::vector<ReceiptRow>& rows, const SaleOrderItemEntity& line, int index, bool returned,
                     const std::optional<Num>& rate) const;
    // The social links, the barcode and the template's footer.
    void addTailRows(std::vector<ReceiptRow>& rows) const;
    void paintRow(QPainter& painter, const ReceiptRow& row, const QRect& area) const;
    static void paintAmountRow(QPainter& painter, const ReceiptRow& row, const QFont& font, const QRect& area);
    [[nodiscard]] int rowHeight(const ReceiptRow& row) const;
    void paintLogo(QPainter& painter, const QRect& box, const QString& path) const;

    ReceiptInputs _in;
    QStringList _information;  // "Name: value"
    std::vector<std::pair<QString, QString>> _informationParts;  // (name, value)
    bool _barcode = false;
    std::vector<ReceiptRow> _rows;
    int _height = 400;
};

}  // namespace marvo
