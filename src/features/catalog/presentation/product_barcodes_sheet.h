#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace marvo {

class CustomTextField;

// The barcodes of a product with more than one: its main barcode (when it has one) and every
// additional one, narrowed by the typed text (any case, anywhere in the barcode).
class ProductBarcodesSheet final : public QWidget {
    Q_OBJECT
public:
    ProductBarcodesSheet(const QString& mainBarcode, const std::vector<QString>& additional, const QString& name,
                         const QString& sku, QWidget* parent = nullptr);

    // The barcodes of `all` that hold `query`, in their order; all of them for an empty query.
    [[nodiscard]] static QStringList matching(const QStringList& all, const QString& query);
    [[nodiscard]] QStringList shown() const;
    [[nodiscard]] CustomTextField* search() const { return _search; }

private:
    void showMatching(const QString& query);

    QStringList _all;
    CustomTextField* _search = nullptr;
    QWidget* _rows = nullptr;
};

}  // namespace marvo
