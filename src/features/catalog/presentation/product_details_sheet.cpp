/*
 * Builds the details sheet of one product: a header that stays in place over a scrolling body of
 * delivery state, prices, promotions, stocks and characteristics. The constructor calls one build
 * method per block; the price and stock tables walk the same list of shops and look up each shop's
 * row by id. The delivery block follows its state live, while the other blocks are laid out once
 * from the details passed in. Requests for a correction or for price tags leave as signals, which
 * the function that opens the sheet turns into its result and into a call of the caller's handler.
 */
#include "features/catalog/presentation/product_details_sheet.h"

#include <QGridLayout>
#include <QLabel>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_barcodes_sheet.h"
#include "features/catalog/presentation/product_description_view.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "shared/presentation/widgets/image_preview.h"
#include "shared/presentation/widgets/outbound_status_views.h"

namespace marvo {

using layout::stretch;

// The markup over the purchase price in percent, after `rate` has brought that price into the
// retail currency. Retail 150, supply 10 and rate 10 give a cost of 100 and a markup of (150 -
// 100) / 100 * 100 = 50. A missing retail price counts as 0, which gives -100 for the same cost.
QString markupText(std::optional<double> retail, std::optional<double> supply, double rate) {
    const double s = supply.value_or(0) * rate;
    // A missing or zero purchase price, or a zero rate, would make the division below one by zero,
    // so a dash is shown instead.
    if (s == 0) return QStringLiteral(" - ");
    const double r = FormatNumber::roundUp(retail.value_or(0));
    return FormatNumber::formatNumber((r - FormatNumber::roundUp(s)) / FormatNumber::roundUp(s) * 100) +
           QStringLiteral("%");
}

// Returns a localization key, not a text to show. A missing or unknown type id ends at the
// ordinary product.
const char* productTypeKey(const std::optional<QString>& productTypeId) {
    const QString id = productTypeId.value_or(QString());
    if (id == QLatin1String(product_types::service)) return "CATALOG_PRODUCT_TYPE_SERVICE";
    if (id == QLatin1String(product_types::kit)) return "CATALOG_PRODUCT_TYPE_KIT";
    return "CATALOG_PRODUCT_TYPE_PRODUCT";
}

// An absent code equals none of these strings, so it ends at the unknown error, as does a code
// that is not listed. The result is a key that still has to go through l10n.
const char* refusalMessageKey(const std::optional<QString>& code) {
    if (code == QStringLiteral("135") || code == QStringLiteral("local_duplicate_sku_barcode"))
        return "CATALOG_PRODUCT_SYNC_ERROR_DUPLICATE";
    if (code == QStringLiteral("152")) return "CATALOG_PRODUCT_SYNC_ERROR_MISMATCH";
    return "CATALOG_PRODUCT_SYNC_ERROR_UNKNOWN";
}

namespace {

// Gives the first row of the shop, or null when it has none, so callers test before reading. The
// pointer leads into `rows`: it holds only as long as that vector lives and is not resized.
template <typename Row>
const Row* rowOf(const std::vector<Row>& rows, const QString& shopId) {
    for (const auto& row : rows)
        if (row.shopId == shopId) return &row;
    return nullptr;
}

// An absent value becomes an empty text rather than "0", which keeps it apart from a real zero.
QString number(std::optional<double> value) { return value ? FormatNumber::formatNumber(*value) : QString(); }

// Whether the shop keeps a retail price of the product.
bool sellsIn(const CatalogProductEntity& product, const QString& shopId) {
    // A price row alone is not enough, as it may hold only a purchase price. The test is for
    // presence, so a retail price of 0 still counts as selling.
    const auto* price = rowOf(product.shopPrices, shopId);
    return price && price->retailPrice;
}

QLabel* cell(const QString& text, Tone tone = Tone::strong) {
    auto* label = styledText(text, TextStyle::bodySmall, tone);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An empty grid of the kit's spacing that rows are added to.
QWidget* gridOf(QGridLayout*& into, Space spacing) {
    // `into` is an output: it receives the layout of the returned widget, through which the caller
    // adds its cells.
    layout::Grid grid({});
    grid.spacing(spacing).into(into);
    return grid.widget();
}

// A table of labels: a header row in light grey, then one row per entry. A long name wraps in
// its column instead of pushing the table past the sheet's edge.
QWidget* table(const QStringList& headers, const std::vector<QStringList>& rows) {
    QGridLayout* grid = nullptr;
    QWidget* out = gridOf(grid, Space::m);
    for (int c = 0; c < headers.size(); ++c) grid->addWidget(cell(headers[c], Tone::hint), 0, c);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            QLabel* value = cell(rows[r][c]);
            value->setWordWrap(true);
            // Entry r lands in grid row r + 1 because the headers take row 0. buildStocks relies
            // on this when it recolours a cell afterwards.
            grid->addWidget(value, int(r) + 1, c);
        }
    return out;
}

QLabel* title(const char* key) { return styledText(l10n(key), TextStyle::sectionTitle, Tone::strong); }

}  // namespace

ProductDetailsSheet::ProductDetailsSheet(const CatalogProductDetails& details, ProductDetailsOptions options,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("productDetailsSheet"));
    QWidget* header = buildHeader(details, options);
    QWidget* body = layout::Column{
        buildDelivery(details, options),
        title("TAB_PRICES"),
        buildPrices(details, options.supplyPrices, options.currency),
        buildPromotions(details),
        title("TAB_STOCKS"),
        buildStocks(details),
        title("TAB_CHARACTERISTICS"),
        buildCharacteristics(details.product),
        stretch,
    }
                        .spacing(Space::l)
                        .widget();
    // Many shops make long tables: the body scrolls under the header.
    layout::Column{header, layout::Cell{layout::scroll(body), 1}}.margins(Space::xxl).spacing(Space::l).attachTo(this);
}

QWidget* ProductDetailsSheet::buildHeader(const CatalogProductDetails& details, const ProductDetailsOptions& options) {
    const CatalogProductEntity& p = details.product;
    auto* name = styledText(p.name.value_or(QString()), TextStyle::sectionTitle, Tone::strong);
    name->setObjectName(QStringLiteral("productDetailsName"));
    name->setWordWrap(true);
    QStringList ids;
    // Empty parts are dropped before joining, so no separator is left hanging. The type is added
    // in any case: sku A1 without a barcode reads "A1 / " and then the type.
    for (const auto& id : {p.sku.value_or(QString()), p.barcode.value_or(QString())})
        if (!id.isEmpty()) ids << id;
    ids << l10n(productTypeKey(p.productTypeId));
    auto* identifiers = styledText(ids.join(QStringLiteral(" / ")), TextStyle::bodySmall, Tone::hint);
    // A promotional price shows in red before the retail price, which is struck through. A till
    // without a shop, or a shop that does not sell the product, has no price to show: it says so
    // instead of showing the product at 0.
    const std::vector<double> amounts = priceWithPromo(p, details.currentShopId);
    const QString& code = options.currency.retailCode;
    // The order of the tests matters: the shop id is dereferenced only after the first test has
    // ruled out an absent one. A null result means that there is a price, and the lines below use
    // it as that flag.
    const char* noPrice = !details.currentShopId || details.currentShopId->isEmpty() ? "CATALOG_DETAILS_NO_SHOP"
                          : !sellsIn(p, *details.currentShopId)                  ? "CATALOG_DETAILS_NO_PRICE"
                                                                                : nullptr;
    auto* retail = styledText(noPrice ? l10n(noPrice) : CatalogTableModel::amountIn(amounts.back(), code), TextStyle::body,
                              noPrice ? Tone::hint : Tone::strong);
    retail->setObjectName(QStringLiteral("productDetailsPrice"));
    auto* promo = styledText(CatalogTableModel::amountIn(amounts.front(), code), TextStyle::body, Tone::danger);
    promo->setObjectName(QStringLiteral("productDetailsPromoPrice"));
    // Two amounts mean a promotional price in front and the retail price at the back. With a
    // single amount front() and back() are the same entry, so the promotional label stays hidden
    // and the price is not shown twice.
    promo->setVisible(!noPrice && amounts.size() == 2);
    if (!noPrice && amounts.size() == 2) {
        setTone(retail, Tone::hint);
        // The strike-through needs rich text, so the amount is escaped first; a "<" in it would
        // otherwise be read as a tag.
        setRichText(retail, QStringLiteral("<s>%1</s>").arg(CatalogTableModel::amountIn(amounts.back(), code).toHtmlEscaped()));
    }
    const QString imageUrl = p.mainImageUrl.value_or(QString());
    // The address is captured by value, since a tap comes long after this method and its `details`
    // reference are done.
    auto* picture = new CustomCachedNetworkImage({.path = imageUrl, .height = 64, .width = 64, .iconSize = 32, .onTap = [this, imageUrl] {
                                                      _tasks.start(showProductImagePreview(this, {imageUrl}),
                                                                   QStringLiteral("ProductDetailsSheet: picture"));
                                                  }});
    picture->setObjectName(QStringLiteral("productDetailsPicture"));
    auto* close = button(l10n("CLOSE"), ButtonKind::quiet, [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    close->setObjectName(QStringLiteral("productDetailsClose"));
    auto* correct = button(l10n("PRODUCT_EDIT"), ButtonKind::primary, [this] {
        // The signal goes out before the close, so the request is already recorded when the wait
        // for the sheet ends.
        Q_EMIT correctionRequested();
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    correct->setObjectName(QStringLiteral("productDetailsCorrect"));
    // Hidden, not shown, before they are in the row: shown without a parent, a button would be a
    // window of its own for a moment and take the activation from the window.
    if (!(options.offerCorrection && details.refused)) correct->hide();
    // Unlike a correction, this request leaves the sheet open; the handler is given the sheet
    // itself to work from.
    auto* tags = button(l10n("PRICE_TAG_PRINT_TITLE"), ButtonKind::secondary, [this] { Q_EMIT priceTagsRequested(); });
    tags->setObjectName(QStringLiteral("productDetailsPriceTags"));
    if (!options.offerPriceTags) tags->hide();
    return layout::Row{layout::Cell{picture, 0, Qt::AlignTop},
                       layout::Column{name, identifiers, layout::Row{promo, retail, stretch}.spacing(Space::s)}.spacing(Space::xxs).grow(1),
                       layout::Cell{tags, 0, Qt::AlignTop}, layout::Cell{correct, 0, Qt::AlignTop},
                       layout::Cell{close, 0, Qt::AlignTop}}
        .spacing(Space::m)
        .widget();
}

// The delivery state of the card, followed live: nothing while the queue does not know it (a
// product of the server), a line while it is on its way or delivered, a card with the server's
// reason once refused.
QWidget* ProductDetailsSheet::buildDelivery(const CatalogProductDetails& details, const ProductDetailsOptions& options) {
    const CatalogProductEntity& p = details.product;
    // Worked out from two fields kept with the product, this state is handed to the builder as its
    // fallback, next to the live `statuses`.
    const OutboundEntityStatus fallback = recordedOutboundStatus(p.createdOffline, p.serverConfirmedAtMs);
    // The callback captures nothing and gets the status and code as arguments, so it can draw a
    // new state after this method's references have ended.
    auto* delivery = new OutboundRefusalBuilder(
        p.id, OutboundEntityKind::product, fallback,
        [](OutboundEntityStatus status, std::optional<QString> code) -> QWidget* {
            if (status == OutboundEntityStatus::notQueued) return nullptr;
            const bool refused =
                status == OutboundEntityStatus::failed || status == OutboundEntityStatus::blockedByConflict;
            // A state that is neither synced nor refused reads as still syncing, so a status added
            // to the enum would also land there until it gets a case of its own.
            const char* key = status == OutboundEntityStatus::synced ? "CATALOG_PRODUCT_SYNCED"
                              : refused                                ? "CATALOG_PRODUCT_SYNC_ERROR"
                                                                       : "CATALOG_PRODUCT_SYNCING";
            auto* text = styledText(l10n(key), TextStyle::body, refused ? Tone::danger : Tone::strong);
            text->setObjectName(QStringLiteral("productDetailsDeliveryState"));
            // The reason is filled in for each state drawn, with the unknown error when there is
            // no code. It therefore has to be hidden unless the product was refused, or a
            // delivered product would show an error.
            auto* reason = styledText(l10n(refusalMessageKey(code)), TextStyle::bodySmall, Tone::normal);
            reason->setObjectName(QStringLiteral("productDetailsDeliveryReason"));
            reason->setWordWrap(true);
            reason->setVisible(refused);
            QWidget* box = layout::Column{layout::Row{new OutboundStatusIcon(status), text, stretch}.spacing(Space::s), reason}
                               .margins(Space::m)
                               .spacing(Space::xs)
                               .widget();
            setSurface(box, Surface::panel);
            return box;
        },
        options.statuses);
    delivery->setObjectName(QStringLiteral("productDetailsDelivery"));
    return delivery;
}

// Sale prices are kept in the retail currency, a purchase price in its row's own: each amount
// shows with its code, and the markup compares them at the company's rate.
QWidget* ProductDetailsSheet::buildPrices(const CatalogProductDetails& details, bool supplyPrices,
                                          const CatalogCurrency& currency) {
    const QString& code = currency.retailCode;
    const auto amount = [&code](double value) { return CatalogTableModel::amountIn(value, code); };
    std::vector<QStringList> rows;
    for (const auto& shop : details.shops) {
        const auto* price = rowOf(details.product.shopPrices, shop.id);
        const auto supply = price ? price->supplyPrice : std::nullopt;
        const auto retail = price ? price->retailPrice : std::nullopt;
        QStringList row{shop.name};
        // The row's currency and the company's supply currency go in together, and the one chosen
        // serves both the printed amount and the rate of the markup. Using different currencies
        // for the two would make the percentage disagree with the price beside it.
        const QString purchase = purchasePriceCurrency(price ? price->supplyCurrency : std::nullopt, currency.supplyCode);
        // The purchase price and the markup come as a pair. The headers below test the same flag,
        // and the two tests must stay alike, or the values would stand under the wrong titles.
        if (supplyPrices)
            row << (supply ? CatalogTableModel::amountIn(*supply, purchase) : QStringLiteral(" - "))
                << markupText(retail, supply, currency.rateOf(purchase));
        // Missing retail and wholesale prices are printed as an amount of 0, while a missing
        // purchase price gets a dash.
        row << amount(retail.value_or(0)) << amount(price ? price->wholesalePrice.value_or(0) : 0.0);
        rows.push_back(row);
    }
    QStringList headers{l10n("SHOP")};
    if (supplyPrices) headers << l10n("SUPPLY_PRICE") << l10n("MARKUP");
    headers << l10n("RETAIL_PRICE") << l10n("FILTER_WHOLESALE_PRICE");
    auto* prices = table(headers, rows);
    prices->setObjectName(QStringLiteral("productDetailsPrices"));
    return prices;
}

// The promotions running in the shops listed, under their title; none: the block is hidden.
QWidget* ProductDetailsSheet::buildPromotions(const CatalogProductDetails& details) {
    const auto promotions = productPromotions(details.product, details.shops);
    if (promotions.empty()) {
        // The constructor puts the result into its column without testing it, so an empty hidden
        // widget is returned rather than null.
        auto* none = new QWidget;
        none->hide();
        return none;
    }
    std::vector<QStringList> rows;
    for (const auto& promotion : promotions) {
        // Only the percentage type has a translated name; other types are shown as they were
        // received.
        const QString type = promotion.type == QStringLiteral("PERCENTAGE") ? l10n("CATALOG_PROMO_TYPE_PERCENTAGE")
                                                                            : promotion.type;
        // Each promotion takes one row, with its shops joined in the first cell: shops A and B
        // give "A, B".
        rows.push_back({QStringList(promotion.shopNames.begin(), promotion.shopNames.end()).join(QStringLiteral(", ")),
                        promotion.name, type});
    }
    auto* out = table({l10n("SHOP"), l10n("CATALOG_PROMO_NAME"), l10n("CATALOG_PROMO_TYPE")}, rows);
    out->setObjectName(QStringLiteral("productDetailsPromotions"));
    return layout::Column{title("CATALOG_ACTIVE_PROMOTIONS"), out}.spacing(Space::l).widget();
}

QWidget* ProductDetailsSheet::buildStocks(const CatalogProductDetails& details) {
    std::vector<QStringList> rows;
    for (const auto& shop : details.shops) {
        const auto* stock = rowOf(details.product.shopMeasurementValues, shop.id);
        // A shop with no stock row shows three zeros. A row that exists but lacks a value leaves
        // that cell empty, through number().
        if (!stock) {
            rows.push_back({shop.name, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
            continue;
        }
        rows.push_back({shop.name, number(stock->totalActiveMeasurementValue), number(stock->totalInactiveMeasurementValue),
                        number(stock->smallLeftMeasurementValue)});
    }
    auto* stocks = table({l10n("SHOP"), l10n("CATALOG_STOCK_ACTIVE"), l10n("CATALOG_STOCK_INACTIVE"), l10n("SMALL_STOCK")},
                         rows);
    stocks->setObjectName(QStringLiteral("productDetailsStocks"));
    // Stock below zero (sold before it was received) shows in red.
    auto* grid = qobject_cast<QGridLayout*>(stocks->layout());
    // This second pass relies on the first having added one row per shop, in the same order, with
    // the active stock in column 1. An active stock of -3 in the second shop (r = 1) colours row
    // 2, column 1. A missing stock counts as 0 and keeps its colour. A column put before the
    // active stock would need the index here changed too.
    for (std::size_t r = 0; grid && r < details.shops.size(); ++r) {
        const auto* stock = rowOf(details.product.shopMeasurementValues, details.shops[r].id);
        if (!stock || stock->totalActiveMeasurementValue.value_or(0) >= 0) continue;
        if (auto* item = grid->itemAtPosition(int(r) + 1, 1))
            if (auto* active = qobject_cast<QLabel*>(item->widget())) setTone(active, Tone::danger);
    }
    return stocks;
}

QWidget* ProductDetailsSheet::buildCharacteristics(const CatalogProductEntity& p) {
    const auto yesNo = [](bool flag) { return l10n(flag ? "YES" : "NO"); };
    // The order of this list is the order on the sheet. Each key serves as the caption's
    // localization key and as part of the value label's object name.
    const std::vector<std::pair<const char*, QString>> items{
        {"ARTICULE", p.sku.value_or(QString())},
        {"BARCODE", p.barcode.value_or(QString())},
        {"MEASUREMENT_UNIT", p.unitShortName.value_or(QString())},
        {"BRAND", p.brandName.value_or(QString())},
        {"WEIGHTED_PRODUCT", yesNo(p.isScalable)},
        {"MARKED_PRODUCT", yesNo(p.isMarked)},
        {"SUPPLIERS", QStringList(p.supplierNames.begin(), p.supplierNames.end()).join(QStringLiteral(", "))},
        {"CATEGORY", QStringList(p.categoryNames.begin(), p.categoryNames.end()).join(QStringLiteral(", "))},
    };
    QGridLayout* grid = nullptr;
    QWidget* characteristics = gridOf(grid, Space::l);
    int at = 0;
    for (const auto& [key, value] : items) {
        auto* shown = cell(value.isEmpty() ? QStringLiteral(" - ") : value);
        // characteristic() builds the same name to find this label, so the two patterns must
        // change together.
        shown->setObjectName(QStringLiteral("characteristic_%1").arg(QString::fromLatin1(key)));
        shown->setWordWrap(true);
        QWidget* item = layout::Column{cell(l10n(key), Tone::hint), shown}.spacing(Space::xxs).widget();
        // Wrapping the key in QLatin1String compares the characters, where comparing the bare
        // pointers would compare addresses. The button shows how many other barcodes there are,
        // "+2" for two, and its handler keeps its own copy of the product, because the reference
        // `p` does not outlast the building of the sheet.
        if (QLatin1String(key) == QLatin1String("BARCODE") && !p.additionalBarcodes.empty()) {
            // The other barcodes are listed on a sheet of their own.
            auto* more = button(QStringLiteral("+%1").arg(p.additionalBarcodes.size()), ButtonKind::quiet,
                                [this, p] { _tasks.start(showBarcodes(p), QStringLiteral("ProductDetailsSheet: barcodes")); });
            more->setObjectName(QStringLiteral("productDetailsMoreBarcodes"));
            item = layout::Row{item, layout::Cell{more, 0, Qt::AlignVCenter}, stretch}.spacing(Space::m).widget();
        }
        // Items fill the grid from left to right, two to a row: the fifth one (at = 4) goes to row
        // 2, column 0.
        grid->addWidget(item, at / 2, at % 2);
        ++at;
    }
    // The two columns share the sheet's width: a long name has the room of half the sheet.
    for (int column : {0, 1}) grid->setColumnStretch(column, 1);
    QWidget* description = nullptr;
    // A description of nothing but white space counts as none. Trimming serves the test only, and
    // the view gets the text unchanged; tags without text between them still count as a
    // description.
    if (p.description && !p.description->trimmed().isEmpty()) {
        description = new ProductDescriptionView(*p.description);
    } else {
        auto* none = cell(QStringLiteral(" - "));
        // The same object name as the description view gives itself, so a lookup by name finds
        // this place with or without a description.
        none->setObjectName(QStringLiteral("productDetailsDescription"));
        description = none;
    }
    return layout::Column{characteristics, cell(l10n("CATALOG_DESCRIPTION"), Tone::hint), description}
        .spacing(Space::s)
        .widget();
}

// The product is taken by value, so the copy lives in the coroutine's frame and does not depend on
// the caller's object across the wait.
QCoro::Task<> ProductDetailsSheet::showBarcodes(CatalogProductEntity product) {
    ModalSheetOptions options;
    // At most 640 wide, and less in a narrower window: a window of 500 gives 500.
    options.width = std::min(640, window()->width());
    options.fullHeight = true;
    auto* sheet = new ProductBarcodesSheet(product.barcode.value_or(QString()), product.additionalBarcodes,
                                           product.name.value_or(QString()), product.sku.value_or(QString()));
    auto showing = showModalSheet(this, sheet, options);
    co_await _tasks.guard(std::move(showing));
}

// Reads the text as shown, so an item without a value gives its dash. An empty result means that
// no item has this key.
QString ProductDetailsSheet::characteristic(const char* labelKey) const {
    const auto* label = findChild<QLabel*>(QStringLiteral("characteristic_%1").arg(QString::fromLatin1(labelKey)));
    return label ? label->text() : QString();
}

}  // namespace marvo

namespace marvo {

// Opens the sheet, waits until it is done and returns true when a correction was asked for. The
// details, options and handler are taken by value because the coroutine goes on after the calling
// statement; `context` is used here only before the wait.
QCoro::Task<bool> showProductDetailsSheet(QWidget* context, CatalogProductDetails details, ProductDetailsOptions options,
                                          bool firstLayer, std::function<void(QWidget* sheet)> printTags) {
    ModalSheetOptions sheetOptions;
    sheetOptions.width = std::min(768, context->window()->width());
    sheetOptions.height = context->window()->height();
    sheetOptions.isFirstLayer = firstLayer;
    // The button needs both the option and a handler, since without one a press would lead
    // nowhere. This must be settled before the sheet is built, as its header reads the option only
    // once.
    options.offerPriceTags = options.offerPriceTags && bool(printTags);
    auto* sheet = new ProductDetailsSheet(details, std::move(options));
    // The signal handler and this coroutine share the flag, so the answer can be read after the
    // wait even if the sheet no longer exists by then.
    auto correcting = std::make_shared<bool>(false);
    QObject::connect(sheet, &ProductDetailsSheet::correctionRequested, sheet, [correcting] { *correcting = true; });
    // An empty std::function throws when called, so the signal is connected only when there is a
    // handler. The connection has the sheet as its context object and ends with it, which keeps
    // the captured pointer valid for each call.
    if (printTags)
        QObject::connect(sheet, &ProductDetailsSheet::priceTagsRequested, sheet, [sheet, printTags] { printTags(sheet); });
    auto showing = showModalSheet(context, sheet, sheetOptions);
    co_await std::move(showing);
    co_return *correcting;
}

}  // namespace marvo
