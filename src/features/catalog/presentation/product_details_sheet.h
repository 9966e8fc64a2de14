#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/task_scope.h"
#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_entities.h"
#include "shared/domain/outbound_status.h"

class QLabel;

namespace marvo {

// The markup of a retail price over a supply price worth `rate` units of the retail currency
// apiece, "50%"; " - " when there is no supply price to measure it against.
[[nodiscard]] QString markupText(std::optional<double> retail, std::optional<double> supply, double rate);

// The localisation key of a product type's name (goods for any unknown type).
[[nodiscard]] const char* productTypeKey(const std::optional<QString>& productTypeId);

// What the details sheet may show and offer besides the product.
struct ProductDetailsOptions {
    bool supplyPrices = false;     // the supply prices and the markup over them
    bool offerCorrection = false;  // a refused card's correction button
    bool offerPriceTags = false;   // the price-tag button
    // The outbound queue's statuses; none: the product's own record only.
    std::shared_ptr<OutboundStatusSnapshots> statuses;
    // The codes the catalogue shows its amounts with (the header's price in the retail one).
    CatalogCurrency currency;
};

// The localisation key of the message under a refused product's delivery state, by the server's
// refusal code.
[[nodiscard]] const char* refusalMessageKey(const std::optional<QString>& code);

// Opens the details sheet of `details` over `context` at the window's height (768 px wide at most)
// and returns when it closes: true when the cashier asked for the refused card's correction.
// `firstLayer` false: the screen that opens it has dimmed the window already. `printTags`, when
// set, is called with the sheet for each press of its price-tag button.
[[nodiscard]] QCoro::Task<bool> showProductDetailsSheet(QWidget* context, CatalogProductDetails details,
                                                        ProductDetailsOptions options, bool firstLayer = true,
                                                        std::function<void(QWidget* sheet)> printTags = {});

// One product's details in a side sheet: header with the till shop's price, the delivery state of a
// card made here, prices and markup per shop, the promotions running, stock per shop and the
// characteristics with every barcode. The description is drawn as formatted text with nothing it
// refers to loaded.
class ProductDetailsSheet final : public QWidget {
    Q_OBJECT
public:
    ProductDetailsSheet(const CatalogProductDetails& details, ProductDetailsOptions options, QWidget* parent = nullptr);
    // The value shown under a characteristic's label (tests read it).
    [[nodiscard]] QString characteristic(const char* labelKey) const;

Q_SIGNALS:
    // The cashier asked to correct the card (the sheet closes).
    void correctionRequested();
    // The cashier asked to print price tags of the product (the sheet stays).
    void priceTagsRequested();

private:
    QWidget* buildHeader(const CatalogProductDetails& details, const ProductDetailsOptions& options);
    QWidget* buildDelivery(const CatalogProductDetails& details, const ProductDetailsOptions& options);
    QWidget* buildPrices(const CatalogProductDetails& details, bool supplyPrices, const CatalogCurrency& currency);
    QWidget* buildPromotions(const CatalogProductDetails& details);
    QWidget* buildStocks(const CatalogProductDetails& details);
    QWidget* buildCharacteristics(const CatalogProductEntity& product);
    QCoro::Task<> showBarcodes(CatalogProductEntity product);

    TaskScope _tasks;
};

}  // namespace marvo
