#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "features/product_import/public/product_import_entities.h"
#include "shared/domain/shop_entity.h"

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace marvo {

class ProductImportDraftTableRow;

// One column of the document table: the product column has no id.
struct ProductImportColumnSpec {
    std::optional<ProductImportColumn> id;
    double width = 0;
    bool grows = false;
    bool operator==(const ProductImportColumnSpec&) const = default;
};

// The shown columns (the product column always) in their fixed order.
[[nodiscard]] std::vector<ProductImportColumnSpec> productImportShownColumns(const std::set<ProductImportColumn>& hidden);
// The width of a row laid out at these cell widths: cells 24 apart, a 24 gap and 40 for the
// columns button after the last one, 16 inset on either side.
[[nodiscard]] double productImportTableWidth(const std::vector<double>& widths);
// The cell widths at `available`: what is left over goes equally to the growing columns; what is
// missing is taken from them in order (the product column first), none below three quarters of
// its base width.
[[nodiscard]] std::vector<double> productImportColumnWidths(const std::vector<ProductImportColumnSpec>& shown,
                                                            double available);
// The cost is the supply price × `rate` (retail units per unit of the purchase currency):
// (retail - cost) / cost x 100 when both are known and the cost is above 0.
[[nodiscard]] std::optional<double> productImportMarkup(std::optional<double> supply, std::optional<double> retail, double rate);
// The retail price a markup gives over a supply price at `rate`, rounded to `precision` decimals.
[[nodiscard]] std::optional<double> productImportPriceAt(std::optional<double> supply, std::optional<double> percent,
                                                         int precision, double rate);

struct ProductImportDraftTableInput {
    std::vector<ProductImportDraftRowEntity> rows;
    QString currency;
    int precision = 0;
    std::vector<SupplierEntity> suppliers;
    bool editable = false;
    int receivingLineCount = 0;
    std::set<ProductImportColumn> hiddenColumns;
    bool operator==(const ProductImportDraftTableInput& other) const;
};

struct ProductImportDraftTableActions {
    std::function<void(const ProductImportDraftRowEntity&, std::optional<double>)> quantityChanged;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<double>)> supplyPriceChanged;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<double>)> retailPriceChanged;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<QString>)> supplierChanged;
    std::function<void(std::optional<double>)> supplyPriceAppliedToAll;
    std::function<void(std::optional<double>)> retailPriceAppliedToAll;
    std::function<void(double)> markupAppliedToAll;
    std::function<void(std::optional<QString>)> supplierAppliedToAll;
    std::function<void()> chooseColumns;
};

// The document table: a header and one row per catalogue product of the page, the product column
// and the shown optional columns. While editable the price, markup, quantity and supplier cells
// are editors that commit on focus loss; otherwise every cell is text. Rows are kept per product
// across pages of data, so an editor being typed into keeps its text; reset() drops every editor.
class ProductImportDraftTable : public QWidget {
public:
    explicit ProductImportDraftTable(ProductImportDraftTableActions actions, QWidget* parent = nullptr);
    ~ProductImportDraftTable() override;

    void setInput(ProductImportDraftTableInput input);
    // Rebuilds every row from the given data: typed but unsaved values are dropped.
    void reset();

    [[nodiscard]] QWidget* columnsButton() const { return _columns; }
    [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
    [[nodiscard]] QWidget* header() const { return _header; }
    [[nodiscard]] std::vector<double> widths() const { return _widths; }
    [[nodiscard]] int rowCount() const { return int(_order.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layOut();
    void buildHeader();

    ProductImportDraftTableActions _actions;
    ProductImportDraftTableInput _input;
    std::vector<ProductImportColumnSpec> _shown;
    std::vector<double> _widths;
    QScrollArea* _scroll;
    QWidget* _content;
    QWidget* _header = nullptr;
    QWidget* _columns = nullptr;
    QBoxLayout* _box = nullptr;
    QHash<QString, ProductImportDraftTableRow*> _rows;
    std::vector<QString> _order;
    bool _builtEditable = false;
    std::set<ProductImportColumn> _builtHidden;
};

}  // namespace marvo
