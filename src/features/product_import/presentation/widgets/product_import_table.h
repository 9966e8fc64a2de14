#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "core/local_source/shop_clock.h"
#include "features/product_import/public/product_import_entities.h"

class QBoxLayout;
class QScrollArea;

namespace marvo {

// The documents of a list page: number, name (opens the document), shop, quantity, sums, status,
// creation time, creator, and a delete button on drafts. The four growing columns share the width
// beyond the table's own; a narrower view scrolls sideways.
class ProductImportTable final : public QWidget {
public:
    struct Params {
        std::function<void(const ProductImportEntity&)> onOpen;
        std::function<void(const ProductImportEntity&)> onDelete;
        QString currency = QStringLiteral("UZS");          // of the sale prices' sums
        QString purchaseCurrency = QStringLiteral("USD");  // of the purchase prices' sums
        ShopClock shopClock;  // the documents' creation times as the shop's clock shows them
    };
    static constexpr int baseWidth = 1040;  // the base widths with their gaps and padding

    explicit ProductImportTable(Params params, QWidget* parent = nullptr);

    // Column widths for a table given `width`: the base widths, the spare width shared equally
    // by name, shop, supply sum and creator.
    [[nodiscard]] static std::vector<int> widthsFor(int width);
    [[nodiscard]] static int tableWidthOf(const std::vector<int>& widths);

    // The rows of a page with each document's shop name beside it.
    void present(const std::vector<ProductImportSummaryEntity>& rows, const std::vector<QString>& shopNames);
    [[nodiscard]] const std::vector<int>& widths() const { return _widths; }
    [[nodiscard]] QWidget* rowAt(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* documentRow(const ProductImportSummaryEntity& summary, const QString& shopName, bool striped);
    void applyWidths();

    Params _p;
    QScrollArea* _scroll = nullptr;
    QWidget* _content = nullptr;
    QBoxLayout* _rows = nullptr;
    std::vector<std::vector<QWidget*>> _cells;  // the header's, then each row's, one per column
    std::vector<QWidget*> _rowWidgets;
    std::vector<int> _widths;
    std::vector<ProductImportSummaryEntity> _shownRows;
    std::vector<QString> _shownNames;
};

}  // namespace marvo
