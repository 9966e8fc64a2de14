/*
 * Draws the document's lines as a table that scrolls sideways, with a header and one fixed-height
 * row widget per product. setInput reuses the row widgets by product id, and falls back to rebuild
 * when the editability or the hidden columns change, since those decide which cells exist. Both
 * end in layOut, which computes one set of widths and gives it to the header and the rows so that
 * they line up. Edits leave through the callbacks in _actions.
 */
#include "features/product_import/presentation/product_import_draft_table.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/product_import/presentation/product_import_draft_cells.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"

namespace marvo {

namespace {
// Used in the width arithmetic, so it has to equal the Space::xxl spacing that the header and the
// rows are laid out with.
constexpr double kGap = 24;
constexpr double kTrailing = 64;  // a gap of 24 and 40 for the columns button
constexpr double kInset = 32;     // 16 on either side
constexpr int kRowHeight = 72;
constexpr double kNarrowestShare = 0.75;  // of a growing column's base width

QString titleOf(const std::optional<ProductImportColumn>& id) {
    if (!id) return l10n("PRODUCT_IMPORT_COLUMN_PRODUCT");
    switch (*id) {
    case ProductImportColumn::quantity: return l10n("PRODUCT_IMPORT_COLUMN_TO_IMPORT");
    case ProductImportColumn::supplyPrice: return l10n("PRODUCT_IMPORT_COLUMN_SUPPLY_PRICE");
    case ProductImportColumn::markup: return l10n("PRODUCT_IMPORT_COLUMN_MARKUP");
    case ProductImportColumn::retailPrice: return l10n("PRODUCT_IMPORT_COLUMN_RETAIL_PRICE");
    case ProductImportColumn::supplier: return l10n("PRODUCT_IMPORT_COLUMN_SUPPLIER");
    }
    return {};
}

QString moneyText(std::optional<double> amount, const QString& currency) {
    if (!amount) return QStringLiteral("-");
    return (FormatNumber::formatMoney(amount, currency) + QLatin1Char(' ') + currency).trimmed();
}

QLabel* textCell(const QString& text) {
    auto* label = styledText(text, TextStyle::bodySmall, Tone::normal);
    label->setWordWrap(false);
    return label;
}

QWidget* productCell(const ProductImportDraftRowEntity& row) {
    auto* photo = new CustomCachedNetworkImage({.path = row.imageUrl, .height = 48, .width = 48});
    auto* name = styledText(row.name.isEmpty() ? QStringLiteral("-") : row.name, TextStyle::bodySmall, Tone::primary);
    name->setWordWrap(true);  // a long name takes a second line of the row instead of being cut
    const QString unit = row.measurementUnitName.value_or(QString());
    QStringList parts;
    if (!row.sku.isEmpty()) parts << row.sku;
    if (!row.barcode.isEmpty()) parts << row.barcode;
    parts << (FormatNumber::formatNumber(row.stock) + QLatin1Char(' ') + unit).trimmed();
    auto* subtitle = styledText(parts.join(QStringLiteral(" • ")), TextStyle::caption, Tone::hint);
    subtitle->setWordWrap(true);  // a long code and the stock go on a second line in a narrow column
    return layout::Row{photo, layout::Column{name, subtitle}.spacing(Space::xxxs).grow(1)}.spacing(Space::m).widget();
}
}  // namespace

bool ProductImportDraftTableInput::operator==(const ProductImportDraftTableInput& o) const {
    // Compares suppliers by id and name, pair by pair in order; the four-iterator form also
    // returns false when the lists differ in length.
    const bool sameSuppliers = std::equal(suppliers.begin(), suppliers.end(), o.suppliers.begin(), o.suppliers.end(),
                                          [](const SupplierEntity& a, const SupplierEntity& b) {
                                              return a.id == b.id && a.name == b.name;
                                          });
    return rows == o.rows && currency == o.currency && precision == o.precision && sameSuppliers &&
           editable == o.editable && receivingLineCount == o.receivingLineCount && hiddenColumns == o.hiddenColumns;
}

// The numbers are base widths in pixels, and the flag marks the columns that stretch. The product
// column can't be hidden, so it is at index 0 in each result, which the row's present relies on
// when it replaces that cell.
std::vector<ProductImportColumnSpec> productImportShownColumns(const std::set<ProductImportColumn>& hidden) {
    const std::vector<ProductImportColumnSpec> all{{std::nullopt, 320, true},
                                                   {ProductImportColumn::quantity, 150, false},
                                                   {ProductImportColumn::supplyPrice, 180, false},
                                                   {ProductImportColumn::markup, 110, false},
                                                   {ProductImportColumn::retailPrice, 180, false},
                                                   {ProductImportColumn::supplier, 240, true}};
    std::vector<ProductImportColumnSpec> shown;
    for (const auto& c : all)
        if (!c.id || !hidden.contains(*c.id)) shown.push_back(c);
    return shown;
}

// Total width with gaps and margins. All six base columns make 1180, five gaps 120, and the ends
// 64 + 32, together 1396. The max keeps an empty list from wrapping the unsigned size below zero.
double productImportTableWidth(const std::vector<double>& widths) {
    double sum = 0;
    for (double w : widths) sum += w;
    return sum + double(std::max<std::size_t>(widths.size(), 1) - 1) * kGap + kTrailing + kInset;
}

// Spare space is shared equally: with all columns and 1596 available, 200 is left over, so the
// product grows from 320 to 420 and the supplier from 240 to 340. At 1366, 30 is missing and the
// product alone shrinks, to 290. At 1200, 196 is missing: the product gives 80, the supplier 60,
// and the remaining 56 are scrolled.
std::vector<double> productImportColumnWidths(const std::vector<ProductImportColumnSpec>& shown, double available) {
    std::vector<double> widths;
    int growing = 0;
    for (const auto& c : shown) {
        widths.push_back(c.width);
        if (c.grows) ++growing;
    }
    // Without a growing column there is nothing to stretch or shrink, and the division below would
    // be by zero.
    if (growing == 0) return widths;
    const double spare = available - productImportTableWidth(widths);
    if (spare >= 0) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].grows) widths[i] += spare / growing;
        return widths;
    }
    // Narrower than the base widths (a till's 1366 pixels): the growing columns give up what is
    // missing, the product's first (the supplier picker needs its width for a name, its clear
    // button and its arrow), each down to three quarters of its width; the rest scrolls.
    double missing = -spare;
    for (std::size_t i = 0; i < shown.size() && missing > 0; ++i) {
        if (!shown[i].grows) continue;
        const double given = std::min(missing, shown[i].width * (1 - kNarrowestShare));
        widths[i] -= given;
        missing -= given;
    }
    return widths;
}

// Markup in percent over cost, where cost is the supply price converted with rate: supply 2 at
// rate 90 costs 180, and a retail price of 270 gives 50. A cost of zero or less gives no markup,
// which also avoids dividing by zero.
std::optional<double> productImportMarkup(std::optional<double> supply, std::optional<double> retail, double rate) {
    if (!supply || !retail || *supply * rate <= 0) return std::nullopt;
    const double cost = *supply * rate;
    return (*retail - cost) / cost * 100;
}

// The inverse of productImportMarkup: supply 2, 50 percent and rate 90 give 270 before rounding to
// precision. An absent percent gives an absent price, so clearing a row's markup sends out an
// empty retail price.
std::optional<double> productImportPriceAt(std::optional<double> supply, std::optional<double> percent, int precision,
                                           double rate) {
    if (!supply || !percent) return std::nullopt;
    return FormatNumber::roundUp(*supply * rate * (*percent / 100 + 1), precision);
}

// One row of the table: its cells follow new data without being rebuilt.
class ProductImportDraftTableRow : public QWidget {
public:
    ProductImportDraftTableRow(ProductImportDraftRowEntity row, const ProductImportDraftTableInput& input,
                               const std::vector<ProductImportColumnSpec>& shown, const ProductImportDraftTableActions& actions)
        : _row(std::move(row)), _actions(actions) {
        setObjectName(QStringLiteral("row_") + _row.productId);
        setAttribute(Qt::WA_StyledBackground);
        setFixedHeight(kRowHeight);
        QBoxLayout* box = nullptr;
        layout::Row{}.margins(Space::l, Space::none).spacing(Space::xxl).into(box).attachTo(this);
        for (const auto& column : shown) {
            QWidget* cell = makeCell(column.id, input);
            _cells.push_back(cell);
            box->addWidget(cell, 0, Qt::AlignLeft | Qt::AlignVCenter);
        }
        box->addSpacing(int(kTrailing - kGap));
        box->addStretch(1);
        // makeCell leaves all cells but the product's empty, and this call fills them. The row
        // passed equals _row, so the product cell isn't drawn twice.
        present(_row, input);
    }

    void setWidths(const std::vector<double>& widths) {
        for (std::size_t i = 0; i < _cells.size() && i < widths.size(); ++i) _cells[i]->setFixedWidth(int(widths[i]));
    }

    // Shows new data in the existing widgets. A visible column has either an input cell or a plain
    // label, and a hidden one has neither, so the null tests below pick what to fill.
    void present(ProductImportDraftRowEntity row, const ProductImportDraftTableInput& input) {
        // The product cell is drawn again only when what it shows changed.
        const bool productChanged = row.name != _row.name || row.sku != _row.sku || row.barcode != _row.barcode ||
                                    row.imageUrl != _row.imageUrl || row.stock != _row.stock ||
                                    row.measurementUnitName != _row.measurementUnitName;
        _row = std::move(row);
        const bool receiving = _row.line && _row.line->measurementValue > 0;
        const auto skin = receiving ? ProductImportCellSkin::filled : ProductImportCellSkin::offered;
        // Once a line exists its own values count, even empty ones: a line without a supply price
        // doesn't fall back to the product's.
        const auto supply = _row.line ? _row.line->supplyPrice : _row.supplyPrice;
        const auto retail = _row.line ? _row.line->retailPrice : _row.retailPrice;
        const auto supplier = _row.line ? _row.line->supplierId : _row.supplierId;
        const ProductImportPurchase purchase = _row.purchase;
        const auto markup = productImportMarkup(supply, retail, purchase.rate);
        // Applying to all is offered from two receiving lines on; with one there is no other line
        // to change.
        const bool offerAll = input.editable && input.receivingLineCount >= 2;
        const int precision = input.precision;
        if (_product && productChanged) {
            auto* fresh = productCell(_row);
            // replaceWidget hands back the old layout item but leaves the old widget alive, so
            // both are deleted here. The new cell has no fixed width until the table's layOut runs
            // after present.
            delete layout()->replaceWidget(_product, fresh);
            _cells[0] = fresh;
            delete _product;
            _product = fresh;
        }
        if (_quantity) _quantity->setInput(_row.line ? std::optional<double>(_row.line->measurementValue) : std::nullopt);
        if (_quantityText) {
            const double q = _row.line ? _row.line->measurementValue : 0;
            _quantityText->setText(q <= 0 ? QStringLiteral("-")
                                          : (FormatNumber::formatNumber(q) + QLatin1Char(' ') +
                                             _row.measurementUnitName.value_or(QString())).trimmed());
        }
        auto price = [&](std::optional<double> value, bool supplyColumn) {
            ProductImportNumberCell::Params p{
                .value = value, .skin = skin, .suffix = supplyColumn ? purchase.currency : input.currency, .money = true};
            p.onCommit = [this, supplyColumn](std::optional<double> v) {
                if (supplyColumn) _actions.supplyPriceChanged(_row, v);
                else _actions.retailPriceChanged(_row, v);
            };
            if (offerAll) p.onApplyToAll = supplyColumn ? _actions.supplyPriceAppliedToAll : _actions.retailPriceAppliedToAll;
            return p;
        };
        if (_supply) _supply->setInput(price(supply, true));
        if (_retail) _retail->setInput(price(retail, false));
        if (_supplyText) _supplyText->setText(moneyText(supply, purchase.currency));
        if (_retailText) _retailText->setText(moneyText(retail, input.currency));
        if (_markup) {
            // A markup needs a positive supply price to start from. Without one the cell is
            // read-only and gets no callbacks.
            const bool usable = supply && *supply > 0;
            ProductImportNumberCell::Params p{.value = markup,
                                              .skin = usable ? skin : ProductImportCellSkin::flat,
                                              .readOnly = !usable,
                                              .hint = l10n("PRODUCT_IMPORT_MARKUP_HINT"),
                                              .suffix = QStringLiteral("%")};
            if (usable) {
                // A committed markup goes out as a retail price. Supply, precision and rate are
                // copied because the locals are gone by the time the user commits; each call of
                // present installs a callback with the current values.
                p.onCommit = [this, supply, precision, rate = purchase.rate](std::optional<double> v) {
                    _actions.retailPriceChanged(_row, productImportPriceAt(supply, v, precision, rate));
                };
                // An empty field counts as 0 percent here, while the row's own commit passes the
                // empty value on.
                if (offerAll) p.onApplyToAll = [this](std::optional<double> v) { _actions.markupAppliedToAll(v.value_or(0)); };
            }
            _markup->setInput(std::move(p));
        }
        if (_markupText)
            _markupText->setText(markup ? FormatNumber::formatNumber(FormatNumber::roundUp(*markup, 2)) + QLatin1Char('%')
                                        : QStringLiteral("-"));
        if (_supplier) {
            ProductImportSupplierCell::Params p{.supplierId = supplier,
                                                .fallbackName = _row.supplierName,
                                                .suppliers = input.suppliers,
                                                .skin = skin,
                                                .onChanged = [this](std::optional<QString> id) { _actions.supplierChanged(_row, id); }};
            if (offerAll) p.onApplyToAll = _actions.supplierAppliedToAll;
            _supplier->setInput(std::move(p));
        }
        if (_supplierText)
            _supplierText->setText(productImportSupplierName(supplier, _row.supplierName, input.suppliers).value_or(QStringLiteral("-")));
    }

private:
    // Creates one cell and records it in the member that present fills. Whether it is an input or
    // a label is fixed for the life of the row, which is why the table rebuilds when editable
    // changes. Input cells are named by prefix and product id, such as quantity_42.
    QWidget* makeCell(const std::optional<ProductImportColumn>& id, const ProductImportDraftTableInput& input) {
        const QString& pid = _row.productId;
        auto keyed = [&pid](QWidget* w, const char* prefix) {
            w->setObjectName(QLatin1String(prefix) + pid);
            return w;
        };
        if (!id) return _product = productCell(_row);
        const bool edit = input.editable;
        switch (*id) {
        case ProductImportColumn::quantity:
            if (!edit) return _quantityText = textCell({});
            return keyed(_quantity = new ProductImportQuantityCell(std::nullopt, [this](std::optional<double> q) {
                             _actions.quantityChanged(_row, q);
                         }),
                         "quantity_");
        case ProductImportColumn::supplyPrice:
            if (!edit) return _supplyText = textCell({});
            return keyed(_supply = new ProductImportNumberCell({}), "supply_");
        case ProductImportColumn::markup:
            if (!edit) return _markupText = textCell({});
            return keyed(_markup = new ProductImportNumberCell({}), "markup_");
        case ProductImportColumn::retailPrice:
            if (!edit) return _retailText = textCell({});
            return keyed(_retail = new ProductImportNumberCell({}), "retail_");
        case ProductImportColumn::supplier:
            if (!edit) return _supplierText = textCell({});
            return keyed(_supplier = new ProductImportSupplierCell({}), "supplier_");
        }
        return nullptr;
    }

    ProductImportDraftRowEntity _row;
    // Refers to the table's own member, so a row must not outlive its table.
    const ProductImportDraftTableActions& _actions;
    std::vector<QWidget*> _cells;
    QWidget* _product = nullptr;
    ProductImportQuantityCell* _quantity = nullptr;
    ProductImportNumberCell* _supply = nullptr;
    ProductImportNumberCell* _markup = nullptr;
    ProductImportNumberCell* _retail = nullptr;
    ProductImportSupplierCell* _supplier = nullptr;
    QLabel* _quantityText = nullptr;
    QLabel* _supplyText = nullptr;
    QLabel* _markupText = nullptr;
    QLabel* _retailText = nullptr;
    QLabel* _supplierText = nullptr;
};

ProductImportDraftTable::ProductImportDraftTable(ProductImportDraftTableActions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("productImportDraftTable"));
    _content = new QWidget;
    layout::Column{}.spacing(Space::none).into(_box).attachTo(_content);
    _scroll = layout::scroll(_content, true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout::Column{_scroll}.spacing(Space::none).attachTo(this);
    _shown = productImportShownColumns({});
    rebuild();
}

ProductImportDraftTable::~ProductImportDraftTable() = default;

void ProductImportDraftTable::buildHeader() {
    _header = new QWidget;
    _header->setObjectName(QStringLiteral("product-import-draft-header"));
    QBoxLayout* box = nullptr;
    layout::Row{}.margins(Space::l, Space::m).spacing(Space::xxl).into(box).attachTo(_header);
    for (const auto& c : _shown) {
        auto* title = styledText(titleOf(c.id), TextStyle::caption, Tone::hint);
        box->addWidget(title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    _columns = new CircularButton({.onTap = [this] { if (_actions.chooseColumns) _actions.chooseColumns(); },
                                   .icon = AppIcons::get(QStringLiteral("setting"), std::nullopt, 16),
                                   .padding = 12,
                                   .width = 40,
                                   .height = 40});
    _columns->setObjectName(QStringLiteral("product-import-columns-button"));
    box->addWidget(_columns, 0, Qt::AlignVCenter);
    box->addStretch(1);
}

// Starts over from _input. Deleting a widget also takes its item out of the box, so the loop after
// these deletions has just the stretch left to remove.
void ProductImportDraftTable::rebuild() {
    for (auto* row : std::as_const(_rows)) delete row;
    _rows.clear();
    _order.clear();
    delete _header;
    while (QLayoutItem* left = _box->takeAt(0)) delete left;
    _shown = productImportShownColumns(_input.hiddenColumns);
    // Recorded before setInput is called below; otherwise setInput would see a difference again
    // and call rebuild without end.
    _builtEditable = _input.editable;
    _builtHidden = _input.hiddenColumns;
    buildHeader();
    _box->addWidget(_header);
    _box->addStretch(1);
    // Gets past the equality test because _order was cleared above; with ids still in it, setInput
    // would return at once and make no rows.
    setInput(_input);
}

// Makes new cells from the input already held, which setInput could skip as unchanged.
void ProductImportDraftTable::reset() {
    rebuild();
}

void ProductImportDraftTable::setInput(ProductImportDraftTableInput input) {
    if (input == _input && !_order.empty()) return;
    _input = std::move(input);
    if (_input.editable != _builtEditable || _input.hiddenColumns != _builtHidden) return rebuild();
    QHash<QString, ProductImportDraftTableRow*> kept;
    std::vector<QString> order;
    // Rows go in from here in input order. A kept row still sits at this index or later, so moving
    // it up doesn't disturb the ones already placed, and the stretch stays last.
    int index = 1;  // after the header
    for (const auto& row : _input.rows) {
        // take removes the row from _rows, so what remains there after the loop are the products
        // no longer shown.
        ProductImportDraftTableRow* shown = _rows.take(row.productId);
        if (shown) shown->present(row, _input);
        else shown = new ProductImportDraftTableRow(row, _input, _shown, _actions);
        // Coloured on each pass, as a kept row may have changed places: the first row is grey, the
        // second white.
        if (order.size() % 2 == 0) setFillColour(shown, AppColors::panelLightGrey);
        else setFillColour(shown, AppColors::white);
        _box->insertWidget(index++, shown);
        kept.insert(row.productId, shown);
        order.push_back(row.productId);
    }
    for (auto* gone : std::as_const(_rows)) delete gone;
    _rows = std::move(kept);
    _order = std::move(order);
    layOut();
}

// The header and the rows have separate layouts, so their columns line up only because they get
// the same widths here.
void ProductImportDraftTable::layOut() {
    const double available = _scroll->viewport()->width();
    _widths = productImportColumnWidths(_shown, available);
    const int total = int(std::ceil(productImportTableWidth(_widths)));
    _content->setMinimumWidth(total);
    if (auto* box = _header->layout()) {
        // The columns button follows the titles in this layout; stopping at the number of widths
        // leaves it at its own 40 pixels.
        for (int i = 0; i < int(_widths.size()) && i < box->count(); ++i)
            if (auto* w = box->itemAt(i)->widget()) w->setFixedWidth(int(_widths[std::size_t(i)]));
    }
    for (auto* row : std::as_const(_rows)) row->setWidths(_widths);
    // Makes the table as tall as its content plus the horizontal bar, which is always on. The
    // vertical bar is off, so rows beyond this height would be out of reach.
    _scroll->setFixedHeight(_content->sizeHint().height() + _scroll->horizontalScrollBar()->sizeHint().height());
}

void ProductImportDraftTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

}  // namespace marvo
