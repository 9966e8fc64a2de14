#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "shared/domain/shop_entity.h"

namespace marvo {

class CustomButton;
class CustomTextField;
class SearchOption;

// A document's name and shop, as the sheet closes with them.
struct ProductImportInfo {
    QString name;  // trimmed
    QString shopId;
    bool operator==(const ProductImportInfo&) const = default;
};

// The side sheet with a document's name and shop, for a new document and for a document's header.
// Its action is offered only while the trimmed name and the shop are both set; Enter in the name
// field submits the same way.
class ProductImportInfoSheet final : public QWidget {
public:
    struct Params {
        QString title;
        QString submitLabel;
        QString name;
        QString shopId;
        std::vector<ShopEntity> shops;
    };
    explicit ProductImportInfoSheet(Params params, QWidget* parent = nullptr);

    // Shows the sheet over `context` at full height from the right; nothing when it was closed
    // without saving.
    static QCoro::Task<std::optional<ProductImportInfo>> show(QWidget* context, Params params);

    // What submitting gives now: nothing while the trimmed name or the shop is empty.
    [[nodiscard]] std::optional<ProductImportInfo> result() const;
    [[nodiscard]] CustomTextField* nameField() const { return _name; }
    [[nodiscard]] SearchOption* shopPicker() const { return _shop; }
    [[nodiscard]] CustomButton* submitButton() const { return _submit; }

private:
    void submit();
    void showSubmit();

    Params _p;
    QString _shopId;
    CustomTextField* _name = nullptr;
    SearchOption* _shop = nullptr;
    CustomButton* _submit = nullptr;
};

}  // namespace marvo

Q_DECLARE_METATYPE(marvo::ProductImportInfo)
