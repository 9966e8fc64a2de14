/*
 * Lays out documents as rows of fixed-width cells under a header, inside a scroll area. Each row
 * has a layout of its own, so columns line up only because _cells records the widgets of the
 * header and of each row by column, and applyWidths() gives every column one width. present()
 * rebuilds the rows when the data differs, and resizeEvent() recomputes the widths from the
 * visible width. Presses on a name or a delete button go out through the callbacks in Params.
 */
#include "features/product_import/presentation/widgets/product_import_table.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>

#include <numeric>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/outbound_status_views.h"

namespace marvo {
namespace {

// At their base the columns fit beside the opened side menu of a 1366-pixel window; wider, the
// name, shop, sum and creator columns share the rest.
constexpr int baseWidths[] = {40, 128, 112, 112, 152, 104, 88, 104, 40};
constexpr int columnCount = 9;
// Indexes into baseWidths. widthsFor() divides the spare width by 4, the length of this list, so
// the two change together.
constexpr int growing[] = {1, 2, 4, 7};
// The gap and the padding stand for the Space::l spacing and side margins given to the header and
// the rows. If they differ, tableWidthOf() no longer matches the laid out width.
constexpr int cellGap = 16;
constexpr int rowPadding = 16;

// A name that opens its document when pressed.
class OpeningName final : public PlainLabel {
public:
    OpeningName(const QString& text, std::function<void()> onPress) : PlainLabel(text), _onPress(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left release inside the label counts, so dragging off it before letting go
        // cancels the press. The base handler runs after the callback, so the callback must not
        // destroy this label at once.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPress) _onPress();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onPress;
};

QLabel* cellText(const QString& text, Tone tone = Tone::normal) { return styledText(text, TextStyle::bodySmall, tone); }

// Cells have a fixed width, so long shop and creator names continue on further lines.
QLabel* wrappedCellText(const QString& text) {
    QLabel* label = cellText(text);
    label->setWordWrap(true);
    return label;
}

// The turn is in degrees, clockwise when positive: a picture pointing right points down at 90 and
// up at -90. At 0 the picture is used without resampling.
QLabel* icon(const char* name, QRgb colour, int turn) {
    auto* label = new PlainLabel;
    QPixmap picture = AppIcons::get(QString::fromLatin1(name), QColor::fromRgba(colour), 16);
    if (turn != 0) picture = picture.transformed(QTransform().rotate(turn), Qt::SmoothTransformation);
    label->setPixmap(picture);
    return label;
}

// An icon and a figure on one line; a figure that does not exist yet reads as "in progress".
QWidget* markedValue(const char* iconName, QRgb colour, int turn, const std::optional<QString>& text) {
    QLabel* value = text ? cellText(*text) : cellText(l10n("PRODUCT_IMPORT_IN_PROGRESS"), Tone::hint);
    return layout::Row{icon(iconName, colour, turn), value, layout::stretch}.spacing(Space::xs).widget();
}

QWidget* twoLines(QWidget* upper, QWidget* lower) {
    return layout::Column{upper, lower}.spacing(Space::xxs).widget();
}

// The status as a rounded pill as wide as its text (the stylesheet rounds it), at the cell's start.
QWidget* statusPill(ProductImportStatus status) {
    // Any status other than draft and accepted reads as unknown on a grey fill. A new status needs
    // a branch both here and in the fill colour below.
    const char* key = status == ProductImportStatus::draft      ? "PRODUCT_IMPORT_STATUS_DRAFT"
                      : status == ProductImportStatus::accepted ? "PRODUCT_IMPORT_STATUS_ACCEPTED"
                                                                : "PRODUCT_IMPORT_STATUS_UNKNOWN";
    auto* pill = styledText(l10n(key), TextStyle::caption, Tone::onPrimary);
    pill->setObjectName(QStringLiteral("productImportStatusPill"));
    pill->setAlignment(Qt::AlignCenter);
    setFillColour(pill, status == ProductImportStatus::draft      ? AppColors::disabledGrey
                        : status == ProductImportStatus::accepted ? AppColors::success
                                                                  : AppColors::borderGrey);
    // The stretch takes the rest of the column. applyWidths() fixes the width of this wrapping
    // row, not of the pill.
    return layout::Row{pill, layout::stretch}.spacing(Space::none).widget();
}

// The date in the cell style and the time below it, its colons in the pending style.
QWidget* dateCell(const QDateTime& created) {
    QBoxLayout* parts = nullptr;
    auto* lower = layout::Row{}.spacing(Space::none).into(parts).widget();
    // A time of 14:05:09 gives three parts, with a hint-toned colon added before the second and
    // the third. An invalid date formats as an empty string and leaves both lines blank.
    const QStringList digits = created.toString(QStringLiteral("HH:mm:ss")).split(u':');
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0) parts->addWidget(cellText(QStringLiteral(":"), Tone::hint));
        parts->addWidget(cellText(digits[i]));
    }
    parts->addStretch(1);
    return twoLines(cellText(created.toString(QStringLiteral("dd.MM.yyyy"))), lower);
}

// Derives a status from the document alone: past the draft stage, it counts as synced once it has
// a server confirmation time and as sending until then.
OutboundEntityStatus fallbackOf(const ProductImportEntity& document) {
    if (document.status == ProductImportStatus::draft) return OutboundEntityStatus::notQueued;
    return document.serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::sending;
}

// Returns a null pointer for a draft, not an empty widget. For other documents the builder's
// callback chooses the icon, and a notQueued status shows none.
QWidget* syncIndicator(const ProductImportEntity& document) {
    if (document.status == ProductImportStatus::draft) return nullptr;
    return new OutboundStatusBuilder(document.id, OutboundEntityKind::productImport, fallbackOf(document),
                                     [](OutboundEntityStatus status, const OutboundStatusSnapshot&) -> QWidget* {
                                         if (status == OutboundEntityStatus::notQueued) return nullptr;
                                         return new OutboundStatusIcon(status);
                                     });
}

}  // namespace

// At 1240 the spare width is 200, so name, shop, supply sum and creator each gain 50 and become
// 178, 162, 202 and 154. Integer division leaves up to 3 pixels unassigned. Below baseWidth the
// spare width is held at 0, so columns do not shrink.
std::vector<int> ProductImportTable::widthsFor(int width) {
    std::vector<int> widths(std::begin(baseWidths), std::end(baseWidths));
    const int spare = std::max(0, width - baseWidth);
    for (const int column : growing) widths[std::size_t(column)] += spare / 4;
    return widths;
}

// For the base widths this is 880 for the columns, 8 gaps of 16 and twice 16 of padding, which
// makes the 1040 of baseWidth.
int ProductImportTable::tableWidthOf(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0) + cellGap * (int(widths.size()) - 1) + 2 * rowPadding;
}

ProductImportTable::ProductImportTable(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("productImportTable"));
    _widths = widthsFor(baseWidth);
    std::vector<QWidget*> header;
    for (const char* key : {"PRODUCT_IMPORT_COLUMN_ID", "PRODUCT_IMPORT_COLUMN_NAME", "PRODUCT_IMPORT_COLUMN_SHOP",
                            "PRODUCT_IMPORT_COLUMN_QUANTITY", "PRODUCT_IMPORT_COLUMN_SUPPLY_SUM", "PRODUCT_IMPORT_COLUMN_STATUS",
                            "PRODUCT_IMPORT_COLUMN_DATE", "PRODUCT_IMPORT_COLUMN_CREATED_BY"})
        header.push_back(cellText(l10n(key), Tone::hint));
    // The delete column has no title, but it needs a cell to keep the header at nine columns like
    // the rows.
    header.push_back(new QWidget);
    // The header stays at index 0 of _cells; present() relies on that when it drops the other
    // entries.
    _cells.push_back(header);
    QBoxLayout* headerCells = nullptr;
    auto* headerRow = layout::Row{}.spacing(Space::l).margins(Space::l, Space::s).into(headerCells).widget();
    for (auto* cell : header) headerCells->addWidget(cell);
    headerRow->setObjectName(QStringLiteral("product-import-list-header"));
    _content = layout::Column{headerRow}.spacing(Space::m).into(_rows).widget();
    // The trailing stretch keeps the rows at the top when they do not fill the height. Rows are
    // inserted ahead of it.
    _rows->addStretch(1);
    _scroll = layout::scroll(_content, true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout::Column{layout::Cell{_scroll, 1}}.spacing(Space::none).attachTo(this);
    applyWidths();
}

// Counts document rows only, so 0 is the first one under the header. An index out of range gives
// null.
QWidget* ProductImportTable::rowAt(int index) const {
    return index >= 0 && std::size_t(index) < _rowWidgets.size() ? _rowWidgets[std::size_t(index)] : nullptr;
}

// Builds one row and also appends its cells to _cells, so the caller has to run applyWidths()
// afterwards. The handlers capture their own copy of the document, because the summary belongs to
// the caller and may be gone by the time of a press.
QWidget* ProductImportTable::documentRow(const ProductImportSummaryEntity& s, const QString& shopName, bool striped) {
    const ProductImportEntity& d = s.document;
    const bool pending = d.status == ProductImportStatus::draft;
    auto* name = new OpeningName(d.name.isEmpty() ? QStringLiteral("-") : d.name, [this, d] {
        if (_p.onOpen) _p.onOpen(d);
    });
    setTextStyle(name, TextStyle::bodySmall, Tone::primary);
    name->setWordWrap(true);  // a default name (a word, the date and the time) is wider than the column
    name->setObjectName(QStringLiteral("product-import-open-") + d.id);
    // A draft has no sums yet: the empty optional makes markedValue() show the in-progress text in
    // place of an amount.
    const auto money = [&](double value, const QString& currency) -> std::optional<QString> {
        if (pending) return std::nullopt;
        return FormatNumber::formatMoneyWithCurrency(value, currency);
    };
    const QString quantity = FormatNumber::formatNumber(s.totalQuantity);
    QWidget* remove = nullptr;
    if (pending) {
        auto* removing = new WidgetButton(new PlainLabel, {.onTap = [this, d] {
                                                           if (_p.onDelete) _p.onDelete(d);
                                                       },
                                                       .color = QColor::fromRgba(AppColors::error),
                                                       .borderRadius = 8,
                                                       .width = 40,
                                                       .height = 40});
        removing->setObjectName(QStringLiteral("product-import-delete-") + d.id);
        // The cast relies on child() being the label passed to the button just above.
        static_cast<QLabel*>(removing->child())->setPixmap(AppIcons::get(QStringLiteral("close"), Qt::white, 20));
        remove = removing;
    }
    std::vector<QWidget*> cells{
        cellText(d.number < 1 ? QStringLiteral("-") : QString::number(d.number)),
        layout::Row{syncIndicator(d), name, layout::stretch}.spacing(Space::xs).widget(),
        wrappedCellText(shopName),
        twoLines(markedValue("circleRightArrow", AppColors::primary, 90, quantity),
                 markedValue("checkCircle", AppColors::shopGreen, 0, pending ? std::nullopt : std::optional(quantity))),
        twoLines(markedValue("circleRightArrow", AppColors::warning, 90, money(s.totalSupplySum, _p.purchaseCurrency)),
                 markedValue("circleRightArrow", AppColors::wholesale, -90, money(s.totalRetailSum, _p.currency))),
        statusPill(d.status),
        dateCell(_p.shopClock.at(d.createdAt)),
        wrappedCellText(d.createdByName.isEmpty() ? QStringLiteral("-") : d.createdByName),
        remove ? remove : new QWidget,
    };
    QBoxLayout* line = nullptr;
    auto* row = layout::Row{}.spacing(Space::l).margins(Space::l, Space::s).into(line).widget();
    for (auto* cell : cells) line->addWidget(cell, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->setObjectName(QStringLiteral("product-import-row-") + d.id);
    if (striped) setFillColour(row, AppColors::panelLightGrey);
    _cells.push_back(cells);
    return row;
}

void ProductImportTable::present(const std::vector<ProductImportSummaryEntity>& rows, const std::vector<QString>& shopNames) {
    // The same page presented again keeps its widgets; a change in the shop names alone is enough
    // to rebuild.
    if (rows == _shownRows && shopNames == _shownNames) return;
    _shownRows = rows;
    _shownNames = shopNames;
    // The rows are hidden at once but deleted later, since a rebuild may be set off from a press
    // handler of one of their own widgets, which still has to return.
    for (auto* row : _rowWidgets) {
        row->hide();
        row->deleteLater();
    }
    _rowWidgets.clear();
    // Keeps the header's cells and drops the pointers to the old rows, so applyWidths() does not
    // touch widgets that are due for deletion.
    _cells.resize(1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A document without a matching entry in shopNames shows its shop id. Striping starts with
        // the first row.
        auto* row = documentRow(rows[i], i < shopNames.size() ? shopNames[i] : rows[i].document.shopId, i % 2 == 0);
        // Position 0 holds the header. Old rows may still be in the layout, hidden, and the new
        // ones go in ahead of them.
        _rows->insertWidget(int(i) + 1, row);
        _rowWidgets.push_back(row);
    }
    applyWidths();
}

void ProductImportTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The viewport is measured, not this widget, because a vertical scroll bar takes part of the
    // width.
    const auto next = widthsFor(_scroll->viewport()->width());
    // Many resizes change nothing: every width up to 1043 gives the base widths.
    if (next != _widths) {
        _widths = next;
        applyWidths();
    }
}

void ProductImportTable::applyWidths() {
    for (auto& cells : _cells)
        for (std::size_t c = 0; c < cells.size() && c < _widths.size(); ++c) cells[c]->setFixedWidth(_widths[c]);
    // In a view narrower than this sum the content keeps its width and scrolls sideways.
    _content->setMinimumWidth(tableWidthOf(_widths));
}

}  // namespace marvo
