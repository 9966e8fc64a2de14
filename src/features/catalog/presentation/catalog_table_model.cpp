/*
 * Presents one page of products to a Qt view as text, colours, icons and photos. The setters
 * replace the inputs and either reset the model or signal just the cells or headers affected.
 * `data` then answers each role, taking text from a cache that `textOf` fills on demand, while
 * delivery marks and photos are looked up afresh at each call. Photos arrive later: `setProducts`
 * starts a coroutine for each address not yet known, which stores the result and has the matching
 * photo cells painted again. Code that changes the products, columns or context must also clear
 * `_texts`, since cached text depends on all three.
 */
#include "features/catalog/presentation/catalog_table_model.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/utils/extensions/format_number.h"
#include "features/printing/public/sealed_text_document.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"

namespace marvo {

namespace {
QString joined(const std::vector<QString>& names) { return QStringList(names.begin(), names.end()).join(QStringLiteral(", ")); }
// These columns are aligned right in `data`; per-shop columns are tested separately there.
bool numeric(CatalogColumnType c) {
    using T = CatalogColumnType;
    return c == T::quantity || c == T::supplyPrice || c == T::retailPrice || c == T::discountPrice || c == T::wholesalePrice ||
           c == T::supplyPriceUSD || c == T::retailPriceUSD;
}
QString orNone(const std::optional<QString>& text, const char* noneKey) {
    return text && !text->isEmpty() ? *text : l10n(noneKey);
}
QString unitOf(const CatalogProductEntity& p) {
    return p.unitShortName && !p.unitShortName->isEmpty() ? *p.unitShortName : l10n("CATALOG_UNIT_PIECES");
}
// A range of prices and the currency they are in; a dash for a product without any.
QString spanIn(const std::optional<CatalogPriceSpan>& span, const QString& code, double divisor = 1) {
    if (!span) return QStringLiteral(" - ");
    // A divisor of 0 is taken as 1, which avoids dividing by zero. With a rate of 90, a span of
    // 900 to 1800 becomes 10 to 20.
    const double by = divisor == 0 ? 1 : divisor;
    return spanText({span->low / by, span->high / by}) + QLatin1Char(' ') + code;
}
// Formatted text as the grid's one line shows it: the words, without the markup and without
// anything it names being loaded.
QString plainOf(const QString& html) {
    SealedTextDocument document;
    document.setHtml(html);
    return document.toPlainText().simplified();
}
// An empty key means no tooltip. The states fall into the same groups as in `statusIcon`, so the
// tooltip and the icon must be changed together.
QString statusTextKey(OutboundEntityStatus status) {
    switch (status) {
        case OutboundEntityStatus::notQueued: return {};
        case OutboundEntityStatus::synced: return QStringLiteral("FILTER_SYNC_STATUS_SYNCED");
        case OutboundEntityStatus::sending:
        case OutboundEntityStatus::blocked: return QStringLiteral("FILTER_SYNC_STATUS_NOT_SYNCED");
        case OutboundEntityStatus::failed:
        case OutboundEntityStatus::blockedByConflict: return QStringLiteral("FILTER_SYNC_STATUS_ERROR");
    }
    return {};
}
QPixmap statusIcon(OutboundEntityStatus status) {
    switch (status) {
        case OutboundEntityStatus::notQueued: return {};
        case OutboundEntityStatus::synced: return AppIcons::checkCircle(AppColors::color(AppColors::shopGreen), 16);
        case OutboundEntityStatus::sending:
        case OutboundEntityStatus::blocked: return AppIcons::get(QStringLiteral("time"));
        case OutboundEntityStatus::failed:
        case OutboundEntityStatus::blockedByConflict: return AppIcons::warningTriangular(std::nullopt, 20);
    }
    return {};
}
// The marks before a name, side by side: the delivery state of a card made here, then the icon of
// a service or a kit.
QPixmap nameMarks(OutboundEntityStatus status, const std::optional<QString>& type) {
    std::vector<QPixmap> marks;
    if (QPixmap icon = statusIcon(status); !icon.isNull()) marks.push_back(icon);
    if (type == QLatin1String(product_types::service)) marks.push_back(AppIcons::get(QStringLiteral("layers")));
    if (type == QLatin1String(product_types::kit))
        marks.push_back(AppIcons::get(QStringLiteral("cubes"), AppColors::color(AppColors::disabledGrey), 18));
    // This return must come before `marks.front()` below, which needs at least one mark. The null
    // pixmap makes `decorationOf` give no decoration at all.
    if (marks.empty()) return {};
    constexpr int side = 20;
    constexpr int gap = 8;
    const qreal ratio = marks.front().devicePixelRatio();
    // Each mark gets a 20-point box with 8 points between boxes, so two marks take 2 * 28 - 8 = 48
    // points. The size is multiplied by the pixel ratio of the first mark, and setting that ratio
    // on the result lets the painting below work in points.
    QPixmap out(QSize(int(marks.size()) * (side + gap) - gap, side) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    int x = 0;
    for (const QPixmap& mark : marks) {
        const QSizeF size = QSizeF(mark.size()) / mark.devicePixelRatio();
        // Marks are shrunk to fit but never enlarged: one of 40 by 20 points is halved to 20 by 10
        // and drawn 5 points down, while one of 16 by 16 keeps its size with 2 points around it.
        const double scale = std::min(1.0, side / std::max(size.width(), size.height()));
        const QSizeF drawn = size * scale;
        // The target rectangle is in points, but the source rectangle is in the pixmap's own
        // pixels, hence the undivided `mark.size()`.
        painter.drawPixmap(QRectF(QPointF(x + (side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn), mark,
                           QRectF(QPointF(0, 0), QSizeF(mark.size())));
        x += side + gap;
    }
    return out;
}
}  // namespace

CatalogTableModel::CatalogTableModel(QObject* parent)
    : QAbstractTableModel(parent), _columns(visibleColumns(defaultTableOptions())) {}

void CatalogTableModel::setProducts(const std::vector<CatalogProductEntity>& products) {
    // An equal page returns early, so the view is spared a reset, which would drop its selection
    // and current cell.
    if (products == _products) return;
    beginResetModel();
    _products = products;
    _texts.clear();
    endResetModel();
    // Fetching starts after the reset has ended, so a picture that is ready at once does not
    // signal `dataChanged` in the middle of it.
    fetchImages();
}

void CatalogTableModel::setShops(const std::vector<CatalogShop>& shops) {
    if (shops == _shops) return;
    _shops = shops;
    // Shop names appear only in titles, not in cell text, so the headers are refreshed and
    // `_texts` is kept.
    if (!_columns.empty()) Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(_columns.size()) - 1);
}

void CatalogTableModel::setContext(const CatalogGridContext& context) {
    if (context == _context) return;
    beginResetModel();
    _context = context;
    _texts.clear();
    endResetModel();
}

void CatalogTableModel::setStatuses(const OutboundStatusSnapshot& statuses) {
    const int name = columnOf(CatalogColumnType::name);
    std::vector<OutboundEntityStatus> before;
    // The old states have to be worked out before `_statuses` is replaced; comparing them row by
    // row afterwards repaints only the name cells whose mark changed. No cached text is cleared,
    // because the status affects the icon and tooltip only.
    for (const auto& p : _products) before.push_back(statusOf(p));
    _statuses = statuses;
    if (name < 0) return;
    for (std::size_t row = 0; row < _products.size(); ++row)
        if (statusOf(_products[row]) != before[row]) Q_EMIT dataChanged(index(int(row), name), index(int(row), name));
}

OutboundEntityStatus CatalogTableModel::statusOf(const CatalogProductEntity& p) const {
    // The state recorded on the product itself is passed along with its id, so the snapshot is
    // asked with both.
    return _statuses.of(p.id, recordedOutboundStatus(p.createdOffline, p.serverConfirmedAtMs), OutboundEntityKind::product);
}

int CatalogTableModel::columnOf(CatalogColumnType type) const {
    const auto it = std::find_if(_columns.begin(), _columns.end(), [type](const CatalogColumn& c) { return c.type == type; });
    return it == _columns.end() ? -1 : int(it - _columns.begin());
}

QString CatalogTableModel::titleOf(const CatalogColumn& column, const std::vector<CatalogShop>& shops,
                                   const CatalogCurrency& currency) {
    if (!perShop(column.type)) return l10n(columnTitleKey(column.type));
    const auto shop = std::find_if(shops.begin(), shops.end(), [&](const CatalogShop& s) { return s.id == column.shopId; });
    const QString name = shop == shops.end() ? QString() : shop->name;
    // The two-argument `arg` fills both places in one pass, so a shop name that itself contains
    // "%2" is left as it is. A shop that is not in the list gives an empty name.
    return column.type == CatalogColumnType::shopsInSupply ? QStringLiteral("%1 (%2)").arg(name, currency.supplyCode) : name;
}

void CatalogTableModel::setColumns(const std::vector<CatalogColumn>& columns) {
    if (columns == _columns) return;
    beginResetModel();
    _columns = columns;
    _texts.clear();
    endResetModel();
}

QString CatalogTableModel::amountIn(double value, const QString& code) {
    return FormatNumber::formatNumber(value) + QLatin1Char(' ') + code;
}

QString CatalogTableModel::textOf(const CatalogProductEntity& p, const CatalogColumn& shown, const CatalogGridContext& context) {
    using T = CatalogColumnType;
    using K = CatalogPriceKind;
    const CatalogCurrency& currency = context.currency;
    // Binds the product, counting and currency, so that the price columns below differ only in the
    // kind of price, the code and, for one, the divisor.
    const auto span = [&](K kind) { return priceSpan(p, kind, context.counting, currency); };
    if (perShop(shown.type)) {
        const CatalogShopFigures f = shopFigures(p, shown, currency);
        const QString code = shown.type == T::shopsInSupply ? currency.supplyCode : currency.retailCode;
        const auto amount = [&code](double v) { return amountIn(v, code); };
        // Without a stock figure the first line is a dash and the supply line is " - " too, even
        // when supply prices may be shown. The order of the four lines must match the legend in
        // the tooltip of `data`.
        const QString stock = f.stock ? FormatNumber::formatNumber(*f.stock) + QLatin1Char(' ') + unitOf(p) : QStringLiteral("-");
        const bool service = !f.stock;
        return QStringList{stock, context.supplyPrices && !service ? amountIn(f.supply, f.supplyCurrency) : QStringLiteral(" - "),
                           amount(f.retail), amount(f.wholesale)}
            .join(QLatin1Char('\n'));
    }
    switch (shown.type) {
        case T::photo: return {};
        case T::name: return orNone(p.name, "CATALOG_NO_NAME");
        case T::articule: return orNone(p.sku, "CATALOG_NO_SKU");
        case T::barcode: return orNone(p.barcode, "CATALOG_NO_BARCODE");
        case T::category: return p.categoryNames.empty() ? l10n("CATALOG_NO_CATEGORY") : joined(p.categoryNames);
        case T::suppliers: return p.supplierNames.empty() ? QStringLiteral(" - ") : joined(p.supplierNames);
        case T::quantity: {
            const auto quantity = shownQuantity(p, context.counting);
            return quantity ? FormatNumber::formatNumber(*quantity) + QLatin1Char(' ') + unitOf(p) : QStringLiteral("-");
        }
        case T::supplyPrice: return spanIn(span(K::supply), purchaseCurrencyOf(p, context.counting, currency));
        case T::retailPrice: return spanIn(span(K::retail), currency.retailCode);
        case T::discountPrice: return spanIn(span(K::promo), currency.retailCode);
        case T::brand: return p.brandName && !p.brandName->isEmpty() ? *p.brandName : QStringLiteral(" - ");
        case T::wholesalePrice: return spanIn(span(K::wholesale), currency.retailCode);
        case T::description: {
            // The emptiness test comes after the markup is removed, so a description made of tags
            // and blanks alone also shows the dash.
            const QString plain = p.description ? plainOf(*p.description) : QString();
            return plain.isEmpty() ? QStringLiteral(" - ") : plain;
        }
        case T::supplyPriceUSD: return spanIn(span(K::currencySupply), currency.supplyCode);
        case T::retailPriceUSD: return spanIn(span(K::retail), currency.supplyCode, currency.rate);
        // A number below 1 counts as none: 0 shows "-", 7 shows "7".
        case T::plu: return p.scalePlu && *p.scalePlu >= 1 ? QString::number(*p.scalePlu) : QStringLiteral("-");
        case T::shopsInRetail:
        case T::shopsInSupply: break;
    }
    return {};
}

// Cells are painted again on every hover and scroll: each text is made once per page and columns.
const QString& CatalogTableModel::cachedText(int row, int column) const {
    // Texts lie row by row: with 5 columns, row 2 and column 3 is entry 2 * 5 + 3 = 13.
    const std::size_t at = std::size_t(row) * _columns.size() + std::size_t(column);
    // The setters only clear the cache; it gets its size here, at the first text asked for. The
    // returned reference points into this vector, so it must not be kept across a setter call.
    if (_texts.size() != _products.size() * _columns.size()) _texts.assign(_products.size() * _columns.size(), std::nullopt);
    if (!_texts[at]) _texts[at] = textOf(_products[std::size_t(row)], _columns[std::size_t(column)], _context);
    return *_texts[at];
}

int CatalogTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_products.size()); }

int CatalogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_columns.size()); }

QVariant CatalogTableModel::decorationOf(const CatalogProductEntity& p, const CatalogColumn& column) const {
    if (column.type == CatalogColumnType::photo) {
        // An address still loading and one that failed both give a null image here;
        // `hasImageSettled` tells them apart.
        const QImage image = _images.value(p.mainImageUrl.value_or(QString()));
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (column.type == CatalogColumnType::name) {
        const QPixmap marks = nameMarks(statusOf(p), p.productTypeId);
        return marks.isNull() ? QVariant() : QVariant(marks);
    }
    return {};
}

QVariant CatalogTableModel::data(const QModelIndex& index, int role) const {
    // Rows and columns are checked here because `cachedText` indexes its vectors without a check
    // of its own.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const CatalogColumn& column = _columns[std::size_t(index.column())];
    const CatalogProductEntity& p = at(index.row());
    using T = CatalogColumnType;
    switch (role) {
        case Qt::TextAlignmentRole:
            return column.type == T::photo ? QVariant(Qt::AlignCenter)
                   : numeric(column.type) || perShop(column.type) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                  : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DisplayRole: return cachedText(index.row(), index.column());
        case Qt::DecorationRole: return decorationOf(p, column);
        case imageUrlRole: return column.type == T::photo ? QVariant(p.mainImageUrl.value_or(QString())) : QVariant();
        case additionalBarcodesRole:
            return column.type == T::barcode ? QVariant(int(p.additionalBarcodes.size())) : QVariant();
        case Qt::ToolTipRole:
            if (column.type == T::name) {
                const QString key = statusTextKey(statusOf(p));
                return key.isEmpty() ? QVariant() : QVariant(l10n(key));
            }
            // The legend of a shop's four lines.
            if (perShop(column.type))
                return QStringList{l10n("PRODUCT_QTY"), l10n("SUPPLY_PRICE"), l10n("RETAIL_PRICE"), l10n("FILTER_WHOLESALE_PRICE")}
                    .join(QLatin1Char('\n'));
            return {};
        case Qt::ForegroundRole: {
            const QString& text = cachedText(index.row(), index.column());
            if (column.type == T::name) return QColor::fromRgba(AppColors::primary);
            // Colours are chosen from the finished text, so these tests depend on the exact
            // placeholders in `textOf`. A quantity of "-3 pcs" turns red, while a lone "-" for no
            // quantity does not.
            if (column.type == T::quantity && text.startsWith(QLatin1Char('-')) && text != QStringLiteral("-"))
                return QColor::fromRgba(AppColors::error);
            if (column.type == T::discountPrice && text != QStringLiteral(" - ")) return QColor::fromRgba(AppColors::error);
            if (column.type == T::category && p.categoryNames.empty()) return QColor::fromRgba(AppColors::disabledGrey);
            return {};
        }
        default: return {};
    }
}

QVariant CatalogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount()) return {};
    return titleOf(_columns[std::size_t(section)], _shops, _context.currency);
}

void CatalogTableModel::fetchImages() {
    for (const auto& p : _products) {
        const QString url = p.mainImageUrl.value_or(QString());
        // A failed address is in `_images` as a null image, so it is not tried again. Two products
        // sharing an address lead to one fetch.
        if (url.isEmpty() || _images.contains(url) || _fetching.contains(url)) continue;
        // The mark is set before `fetch` is called, because a QCoro task runs at once up to its
        // first suspension and removes the mark when it is done.
        _fetching.insert(url);
        _tasks.start(fetch(url), QStringLiteral("CatalogTableModel: picture"));
    }
}

// The address is taken by value, so the coroutine keeps its own copy; the caller's string ends
// with its loop step, while the load may still be running.
QCoro::Task<> CatalogTableModel::fetch(QString url) {
    // A thumbnail: the photo cell is a small box (twice it, for a screen of two pixels a point).
    auto loading = _tasks.guard(ImageCache::load(url, QSize(96, 96)));
    const std::optional<QImage> image = co_await std::move(loading);
    _fetching.remove(url);
    _images.insert(url, image.value_or(QImage()));
    // The page and columns may have changed during the wait, so the column and the rows are looked
    // up only now. A picture whose product has left the page is still stored for a later visit,
    // and several rows can match one address.
    const int photo = columnOf(CatalogColumnType::photo);
    if (photo >= 0)
        for (std::size_t row = 0; row < _products.size(); ++row)
            if (_products[row].mainImageUrl == url) Q_EMIT dataChanged(index(int(row), photo), index(int(row), photo));
    Q_EMIT imageSettled(url);
}

}  // namespace marvo
