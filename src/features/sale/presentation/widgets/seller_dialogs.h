/*
 * Declares the sale's modal choosers and the coroutines that show them and return the choice.
 * Callers await one of the ask functions; the dialog classes take a shared optional, which must
 * not be null, and fill it before closing.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shared/domain/sale_product_entity.h"
#include "shared/domain/user_entity.h"

class QBoxLayout;

namespace marvo {

class CustomButton;
class CustomSwitch;
class CustomTextField;
class TouchCheckBox;

// ---- Choosers ---------------------------------------------------------------------------------

// Picks a seller; the result map holds "seller" (index into `sellers`) and "colorIndex".
class SelectSellerDialog : public QWidget {
public:
    // The picked seller, copied whole, with an index already wrapped to the seller palette.
    struct Choice {
        UserEntity seller;
        int colorIndex = 0;
    };
    // Sellers in onSale are left out of the list, matched by id.
    SelectSellerDialog(std::vector<UserEntity> sellers, std::vector<UserEntity> onSale,
                       std::shared_ptr<std::optional<Choice>> result, QWidget* parent = nullptr);
    void filter(const QString& text);
    [[nodiscard]] std::vector<QString> shownIds() const;

private:
    // Their order matters: a seller's position here decides the colour.
    std::vector<UserEntity> _sellers;
    std::vector<UserEntity> _onSale;
    std::shared_ptr<std::optional<Choice>> _result;
    // Set by the constructor's layout before the first filter() call.
    QBoxLayout* _list = nullptr;
};

// Picks the seller who takes over the lines of a removed seller: the chosen user id.
class ChangeSellerDialog : public QWidget {
public:
    ChangeSellerDialog(std::vector<UserEntity> sellers, std::shared_ptr<std::optional<QString>> result,
                       QWidget* parent = nullptr);
};

// Picks one of the products that share a scanned barcode.
class SelectProductDialog : public QWidget {
public:
    // With wholesale set, a row shows the wholesale price unless it is missing or zero.
    SelectProductDialog(std::vector<SaleProductEntity> products, bool wholesale,
                        std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent = nullptr);
};

// Empty when the dialog was closed without a choice; the same holds for the two functions below.
QCoro::Task<std::optional<SelectSellerDialog::Choice>> askSeller(QWidget* context, std::vector<UserEntity> sellers,
                                                                 std::vector<UserEntity> onSale);
QCoro::Task<std::optional<QString>> askNewSeller(QWidget* context, std::vector<UserEntity> sellers);
QCoro::Task<std::optional<SaleProductEntity>> askSameBarcodeProduct(QWidget* context,
                                                                   std::vector<SaleProductEntity> products,
                                                                   bool wholesale);

}  // namespace marvo
