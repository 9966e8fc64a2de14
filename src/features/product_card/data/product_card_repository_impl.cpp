/*
 * Creates product cards online or offline, links additional barcodes, and feeds the card form with
 * reference data, codes and rates. A creation or link is noted in a memory of unanswered requests
 * before it is sent, and the note is dropped once the server's verdict or a search of the server
 * settles it, so that a lost answer does not lead to a second card. Confirmed cards are written to
 * the local database, offline ones go through the outbound intent service. Reference loaders
 * combine server and database, and settleRequestsInDoubt works through the notes still open.
 */
#include "features/product_card/data/product_card_repository_impl.h"

#include <QFileInfo>
#include <QHash>

#include "features/product_card/domain/photo_rules.h"

#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

#include <cmath>

#include "core/async/attempt.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"
#include "features/product_card/data/offline_product_mapper.h"
#include "features/product_card/data/unanswered_creates.h"
#include "features/product_card/data/unanswered_links.h"
#include "shared/domain/request_flight.h"
#include "features/product_card/domain/entities/product_card_errors.h"
#include "features/product_card/domain/product_codes.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/sale_helpers.h"

namespace marvo::product_card {

namespace {

const QString http = QStringLiteral("HTTP");

// A whole amount goes out as an integer, any other as a real.
Num num(double value) {
    // 12.0 goes out as 12 and 12.5 stays a real. The bound keeps the cast within the range where a
    // double still holds integers exactly; larger or non-finite values skip the cast.
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9e15) return Num(static_cast<qint64>(value));
    return Num(value);
}

// Folds an empty string into "no value", so later code has one form of absence to test.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// The message inside the error object wins over the one beside it; with neither, the reason is
// empty and the exception still goes out.
QString refusalReason(const std::optional<products::CreateErrorDto>& error, const std::optional<QString>& message) {
    if (error && error->message && !error->message->isEmpty()) return *error->message;
    return message.value_or(QString());
}

// Shop to quantity: the card's own quantity for the current shop when no shop was listed, else
// each listed shop (a later entry replaces an earlier one), in first-seen order.
struct StockMaps {
    std::vector<QString> order;
    QHash<QString, double> quantities;
    QHash<QString, double> minimums;
};

// Entries A=5, B=2, A=7 give the order A, B with A=7 and B=2. The order list is needed because
// QHash does not keep insertion order.
StockMaps stockMaps(const CreateProductEntity& card, const QString& shopId) {
    StockMaps maps;
    if (card.shopStocks.empty()) {
        // No minimum is recorded on this path; readers of the map take a missing minimum as 0.
        maps.order.push_back(shopId);
        maps.quantities.insert(shopId, card.quantity);
        return maps;
    }
    for (const auto& stock : card.shopStocks) {
        // The test must come before the insert below, or the shop would already be known and would
        // not enter the order.
        if (!maps.quantities.contains(stock.shopId)) maps.order.push_back(stock.shopId);
        maps.quantities.insert(stock.shopId, stock.quantity);
        maps.minimums.insert(stock.shopId, stock.minQuantity);
    }
    return maps;
}

// What a card row needs beyond the form. The caller reads it first, so cardSnapshot can stay a
// plain function that does not wait on the database.
struct CardSnapshotInput {
    QString productId;
    QString shopId;
    QString companyId;
    QString retailCurrency;
    QString supplyCurrency;
    std::optional<QString> mainImage;
    std::vector<ProductSupplierTableData> suppliers;
    QHash<QString, ProductCharacteristicSnapshot> characteristics;
};

// Builds the local rows for a card from the form. storeConfirmed and createOffline share it, then
// add their own columns: the confirmation time in the first, the outbound fields and category
// links in the second.
ProductSnapshot cardSnapshot(const CreateProductEntity& card, const CardSnapshotInput& in) {
    ProductTableData row;
    row.id = in.productId;
    row.companyId = in.companyId;
    // The first chosen category becomes the product's own category; without categories the column
    // stays unset.
    if (!card.categoryIds.empty()) row.categoryId = card.categoryIds.front();
    row.name = card.name;
    row.sku = card.sku;
    row.barcode = card.barcode;
    row.description = card.description;
    row.brandId = card.brandId;
    row.supplierId = card.supplierId;
    row.measurementUnitId = card.measurementUnitId;
    row.measurementUnitName = card.measurementUnitName;
    row.measurementUnitShortName = card.measurementUnitShortName;
    row.freePrice = card.freePrice;
    row.isScalable = card.isScalable;
    row.retailPrice = card.retailPrice;
    row.supplyPrice = card.supplyPrice;
    row.mainImageUrl = in.mainImage;
    row.productTypeId = QString::fromLatin1(ordinaryProductTypeId);
    row.isMarked = false;
    // A PLU left over in the form of a product that is not scalable is not stored.
    if (card.isScalable) row.scalePlu = card.scalePlu;
    row.localRevision = 0;
    row.isVisible = false;

    // There is one price row, for the current shop, even when stock is listed for several shops.
    ProductShopPriceTableData price;
    price.productId = in.productId;
    price.shopId = in.shopId;
    price.retailPrice = card.retailPrice;
    price.supplyPrice = card.supplyPrice;
    price.wholesalePrice = card.wholesalePrice;
    price.retailCurrency = in.retailCurrency;
    price.supplyCurrency = in.supplyCurrency;

    const StockMaps maps = stockMaps(card, in.shopId);
    std::vector<ProductShopStockTableData> stocks;
    for (const auto& shop : maps.order) {
        ProductShopStockTableData stock;
        stock.productId = in.productId;
        stock.shopId = shop;
        stock.totalMeasurementValue = maps.quantities.value(shop);
        stock.totalActiveMeasurementValue = maps.quantities.value(shop);
        // A shop without a minimum gets 0 and no low-stock trigger; a minimum of 3 switches the
        // trigger on.
        const double minimum = maps.minimums.value(shop, 0);
        stock.smallLeftMeasurementValue = minimum;
        stock.hasTrigger = minimum > 0;
        stocks.push_back(stock);
    }

    const std::vector<ProductCustomFieldTableData> fields = customFieldRows(in.productId, card.customFields, in.characteristics);
    // The constructor takes its lists by position, so the empty braces must stay in place for
    // suppliers and fields to land in their own slots.
    return ProductSnapshot(row, {}, stocks, {price}, {}, {}, {}, {}, {}, in.suppliers, fields);
}

// Whether a failed write may have been carried out all the same: only a verdict of the back office
// or a failure that surely kept the request from it says no. A time-out, a dropped connection, a
// request cancelled in flight, a gateway's or a proxy's page under any status, an answer that
// does not read, a failure of an unknown kind: each leaves it open.
bool lostAnswer(const std::exception_ptr& error) {
    // Rethrowing is the way to reach the type behind an exception_ptr; the two known failure types
    // answer for themselves whether the request may have landed.
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        return failure.mayHaveLanded();
    } catch (const ServerError& failure) {
        return failure.mayHaveLanded();
    } catch (...) {
        return true;
    }
}

// A product holds a code through its main barcode or an additional one. The stored side is trimmed
// here, so the caller must pass the code already trimmed.
bool holdsBarcode(const products::ProductDto& product, const QString& code) {
    return product.barcode.value_or(QString()).trimmed() == code ||
           std::any_of(product.additionalBarcodes.begin(), product.additionalBarcodes.end(),
                       [&code](const auto& extra) { return extra.barcode.trimmed() == code; });
}

// Depth first, a node before its children, siblings in server order; a deleted node is left out
// and its children take its place.
void walkCategories(const std::vector<products::ProductCategoryDto>& nodes, std::vector<Option>& out) {
    // With A holding a deleted B, which holds C, the list becomes A, C.
    for (const auto& node : nodes) {
        if (node.deletedAt == 0) out.push_back(Option{node.id, node.name, std::nullopt});
        if (node.subRows) walkCategories(*node.subRows, out);
    }
}

// Reference rows as the pickers offer them: key = id, label = name, in stored order.
template <typename Row>
std::vector<Option> optionsOf(const std::vector<Row>& rows) {
    std::vector<Option> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(Option{row.id, row.name, std::nullopt});
    return out;
}

// The option the back office made for `name`; a refusal or an answer without an id throws.
Option createdOption(const products::CreateOptionResponse& answer, const QString& name) {
    const std::optional<QString> id = answer.createdId();
    if (answer.hasError() || !id) throw ProductCardRefusedException(refusalReason(answer.error, answer.message));
    // The server's spelling of the name is preferred; the name that was sent is used when the
    // answer has none.
    return Option{*id, answer.createdName().value_or(name), std::nullopt};
}

// The same walk as nodes: a live node carries its level and nearest live parent; the children of
// a deleted node take its place (its level and parent).
void walkCategoryNodes(const std::vector<products::ProductCategoryDto>& nodes, const std::optional<QString>& parent, int level,
                       std::vector<CategoryNodeEntity>& out) {
    // With A at level 0 holding a deleted B, which holds C, C comes out at level 1 with parent A,
    // as if B had not been there.
    for (const auto& node : nodes) {
        const bool live = node.deletedAt == 0;
        if (live) out.push_back({node.id, node.name, parent, level});
        if (node.subRows && !node.subRows->empty())
            walkCategoryNodes(*node.subRows, live ? std::optional<QString>(node.id) : parent, live ? level + 1 : level, out);
    }
}

QString isoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

ProductCardRepositoryImpl::ProductCardRepositoryImpl(Parts parts) : _parts(std::move(parts)) {
    // The fallback draws from 0 up to but not including n, which is the range QRandomGenerator's
    // bounded gives.
    if (!_parts.random) _parts.random = [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); };
}

bool ProductCardRepositoryImpl::madeNothing(const QDateTime& sentAtUtc) const {
    // The look-up by barcode finds whatever the request made once the back office can no longer
    // be carrying it out; before that, finding nothing only means "not yet".
    return flightIsOver(RequestFlight{std::nullopt, sentAtUtc.toUTC()}, ReadTime{std::nullopt, now().toUTC()});
}

// Time is read through this one method, so a clock supplied in the parts governs the notes and the
// waiting rule alike.
QDateTime ProductCardRepositoryImpl::now() const { return _parts.now ? _parts.now() : QDateTime::currentDateTime(); }

bool ProductCardRepositoryImpl::checkInternetConnection() const { return _parts.settings.internetConnection(); }

// Repeated equal values are dropped, so listeners hear about changes and not about every settings
// write.
Stream<bool> ProductCardRepositoryImpl::watchInternetConnection() { return _parts.settings.watchInternetConnection().distinct(); }

namespace {

// The label-scales application, by its id or else by its name, installed and switched on.
bool scalesActive(const std::vector<ApplicationTableData>& installed) {
    // Being static, the id can be used in the lambda below without a capture.
    static const QString scalesApplicationId = QStringLiteral("b1ab72a1-1327-449f-b669-3ac34cfcadd2");
    auto app = std::find_if(installed.begin(), installed.end(), [](const auto& a) { return a.id == scalesApplicationId; });
    if (app == installed.end())
        app = std::find_if(installed.begin(), installed.end(),
                           [](const auto& a) { return a.name.value_or(QString()).toLower().contains(QStringLiteral("штрих")); });
    // An application that is absent, or that has no status, counts as switched off.
    return app != installed.end() && app->appCompanyStatus.value_or(0) == 1;
}

}  // namespace

// Answers once from the stored applications; watchScalesInstalled applies the same test to a
// stream, so the two cannot disagree on the rule.
QCoro::Task<bool> ProductCardRepositoryImpl::checkScalesInstalled() {
    auto reading = _parts.db.dao<ApplicationDao>().getAll();
    const std::vector<ApplicationTableData> installed = co_await std::move(reading);
    co_return scalesActive(installed);
}

// Other applications changing would re-run the test with the same result; distinct keeps those
// repeats from the listener.
Stream<bool> ProductCardRepositoryImpl::watchScalesInstalled() {
    return _parts.db.dao<ApplicationDao>().watchAll().map(&scalesActive).distinct();
}

bool ProductCardRepositoryImpl::checkPermitNegativeMargin() const { return _parts.settings.permitNegativeMarginality(); }

PriceCurrencies ProductCardRepositoryImpl::priceCurrencies() const {
    // The card's prices get price rows of their own, kept in the company's supply currency.
    return {purchasePriceCurrency(std::nullopt, _parts.settings.supplyCurrency()), _parts.settings.retailCurrency()};
}

// ---- creation ----

QCoro::Task<CreatedProductEntity> ProductCardRepositoryImpl::createProduct(CreateProductEntity card, QString shopId, bool offline,
                                                                        std::vector<ProductPhotoEntity> photos,
                                                                        bool pluGeneratedOffline) {
    // A PLU made up locally forces the offline path even with a connection, but only for a
    // scalable product; otherwise the PLU is not stored or sent at all.
    const bool pluOffline = card.isScalable && pluGeneratedOffline;
    // A creation of this barcode whose answer was lost may have made the card: the server is asked
    // for the barcode before a second card is sent or queued, and the card it holds is adopted.
    UnansweredCreates unanswered = unansweredCreates();
    // The order matters: the note is looked up before the online or offline path is chosen, so an
    // earlier creation in doubt holds back both.
    auto finding = unanswered.find(card.barcode);
    if (const std::optional<UnansweredCreate> lost = co_await std::move(finding)) {
        auto settling = settleUnanswered(*lost);
        const std::optional<QString> landed = co_await std::move(settling);
        if (landed) {
            co_await unanswered.forget(card.barcode);
            // The adopted card is stored from the form now in hand. No photo has been uploaded on
            // this path, so there is no main image to pass.
            auto storing = storeConfirmed(card, *landed, shopId, std::nullopt);
            co_return co_await std::move(storing);
        }
        // Not there while the back office may still be making it: nothing of the barcode goes
        // out or is queued yet.
        if (!madeNothing(lost->sentAtUtc)) throw ProductCreateUnsettledException(card.barcode);
        // It made nothing: this card becomes the one creation of the barcode.
        co_await unanswered.forget(card.barcode);
    }
    if (!offline && !pluOffline) {
        auto online = createOnline(std::move(card), std::move(shopId), std::move(photos));
        co_return co_await std::move(online);
    }
    // createOffline receives the narrowed flag, so a product that is not scalable is not marked as
    // having a generated PLU.
    auto local = createOffline(std::move(card), std::move(shopId), pluOffline);
    co_return co_await std::move(local);
}

// Uploads waiting photos, builds the request for the known shops, notes it as unanswered, sends
// it, and then either stores the confirmed card or looks for it on the server. A photo that fails
// does not stop the creation.
QCoro::Task<CreatedProductEntity> ProductCardRepositoryImpl::createOnline(CreateProductEntity card, QString shopId,
                                                                       std::vector<ProductPhotoEntity> photos) {
    for (auto& photo : photos) {
        // Photos uploaded earlier keep their file name and address and are not sent a second time.
        if (photo.status != ProductPhotoStatus::pendingUpload) continue;
        try {
            auto uploading = uploadImage(photo.localPath);
            const std::optional<UploadedImage> uploaded = co_await std::move(uploading);
            if (uploaded) {
                photo.filename = uploaded->filename;
                photo.fileUrl = uploaded->fileUrl;
                photo.status = ProductPhotoStatus::uploaded;
            } else {
                // uploadImage gives no result for a photo it declined or one that came back
                // without a file name; both count as failed and are left out of the request.
                photo.status = ProductPhotoStatus::failed;
            }
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("create: upload of a photo picked offline failed"), e);
            photo.status = ProductPhotoStatus::failed;
        }
    }
    // The pointers refer to elements of photos, so that vector must not grow or shrink while sent
    // is in use.
    std::vector<const ProductPhotoEntity*> sent;
    for (const auto& photo : photos)
        if (photo.status == ProductPhotoStatus::uploaded && photo.filename && !photo.filename->isEmpty()) sent.push_back(&photo);
    // With no photo marked as main among those that got through, for instance because the main one
    // failed, the first sent photo takes the role.
    const bool anyMain = std::any_of(sent.begin(), sent.end(), [](const auto* p) { return p->isMain; });
    std::vector<products::ImageDto> images;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        products::ImageDto image;
        // Numbers follow the photos actually sent, so a failed one leaves no gap: of three photos
        // with the second failed, the others get 0 and 1.
        image.sequenceNumber = Num(static_cast<qint64>(i));
        image.isMain = anyMain ? sent[i]->isMain : i == 0;
        image.image = sent[i]->filename;
        image.imageUrl = sent[i]->fileUrl;
        images.push_back(image);
    }
    std::optional<QString> mainImage;
    if (!images.empty()) {
        auto main = std::find_if(images.begin(), images.end(), [](const products::ImageDto& i) { return i.isMain.value_or(false); });
        const products::ImageDto& chosen = main != images.end() ? *main : images.front();
        // The file address is preferred for the local row; the file name stands in when the upload
        // answer had no address.
        mainImage = chosen.imageUrl && !chosen.imageUrl->isEmpty() ? chosen.imageUrl : chosen.image;
    }

    const StockMaps maps = stockMaps(card, shopId);
    // The card is priced in the stored shops plus those the form lists. Stored A and B with a form
    // listing B and C give A, B, C, each once.
    std::vector<QString> targets;
    {
        auto readingShops = _parts.db.dao<ShopDao>().getAll();
        const std::vector<ShopSnapshot> shops = co_await std::move(readingShops);
        for (const auto& shop : shops)
            if (std::find(targets.begin(), targets.end(), shop.shop.id) == targets.end()) targets.push_back(shop.shop.id);
        for (const auto& shop : maps.order)
            if (std::find(targets.begin(), targets.end(), shop) == targets.end()) targets.push_back(shop);
    }

    products::CreateProductRequest request;
    request.name = card.name;
    request.sku = card.sku;
    request.barcode = card.barcode;
    request.companyId = _parts.settings.companyId();
    request.measurementUnitId = card.measurementUnitId;
    request.supplyPrice = num(card.supplyPrice);
    request.retailPrice = num(card.retailPrice);
    request.profitMargin = num(card.profitMargin);
    request.freePrice = card.freePrice;
    request.isScalable = card.isScalable;
    request.brandId = card.brandId;
    // The request takes a list of suppliers while the form holds one; with none chosen the field
    // stays unset.
    if (card.supplierId) request.supplierIds = std::vector<QString>{*card.supplierId};
    if (!card.categoryIds.empty()) request.categoryIds = card.categoryIds;
    request.description = card.description;
    // A PLU is sent only for a scalable product, matching what cardSnapshot stores.
    if (card.isScalable) request.scalePlu = card.scalePlu;
    request.images = images;
    for (const auto& value : card.customFields)
        if (!value.value.trimmed().isEmpty())
            request.productCustomFields.push_back({value.characteristicId, value.value});
    const QString retailCurrency = _parts.settings.retailCurrency();
    const QString supplyCurrency = priceCurrencies().supply;
    // Each target shop gets a price, a free-price flag and a shipment, so the three lists stay
    // parallel.
    for (const auto& shop : targets) {
        products::ShopPriceDto price;
        price.shopId = shop;
        price.retailPrice = num(card.retailPrice);
        price.supplyPrice = num(card.supplyPrice);
        if (card.wholesalePrice) price.wholesalePrice = num(*card.wholesalePrice);
        price.retailCurrency = retailCurrency;
        price.supplyCurrency = supplyCurrency;
        request.shopPrices.push_back(price);
        request.shopFreePrices.push_back({shop, card.freePrice});
        products::ProductShipmentDto shipment;
        shipment.shopId = shop;
        const double minimum = maps.minimums.value(shop, 0);
        // A target shop the form gave no quantity for still gets a shipment, with 0 in stock and
        // no trigger.
        const double quantity = maps.quantities.value(shop, 0);
        shipment.hasTrigger = minimum > 0;
        shipment.measurementValue = num(quantity);
        shipment.totalMeasurementValue = num(quantity);
        shipment.quantity = num(quantity);
        shipment.supplyPrice = num(card.supplyPrice);
        shipment.smallLeftMeasurementValue = num(minimum);
        shipment.supplierId = card.supplierId;
        request.shipments.push_back(shipment);
    }

    // Taken before the request goes out. The look-up and the waiting rule count from this moment,
    // so a later time could hide a card that was already made.
    const QDateTime sentAt = now();
    UnansweredCreates memory = unansweredCreates();
    // Written down before it goes out: a lost answer, a closed sheet or the program's end leaves
    // it known, and nothing of the barcode goes out again before the server has been asked.
    UnansweredCreate sending{card.barcode.trimmed(), card.sku.trimmed(), card.name.trimmed(), sentAt.toUTC()};
    auto remembering = memory.remember(std::move(sending));
    // The note must be written before the request starts, hence the wait here.
    co_await std::move(remembering);
    products::ProductCreateResponse answer;
    // attempt hands the failure back as a value. Settling it needs co_await, which C++ does not
    // allow inside a catch handler.
    auto creating = attempt(_parts.products.createProduct(std::move(request), http));
    const Attempt<products::ProductCreateResponse> created = co_await std::move(creating);
    // A definite no clears the note, so the user can correct the card and send it again at once.
    if (created.failure && !lostAnswer(created.failure)) {
        // A refusal of the back office's own, or it never reached it: nothing was made.
        co_await memory.forget(card.barcode);
        // The caller sees the original exception, type and all, once the note is gone.
        std::rethrow_exception(created.failure);
    }
    if (created.failure) {
        Log::w(QStringLiteral("create: no answer to the product creation, looking for the card on the server"), created.failure);
        auto finding = memory.find(card.barcode);
        const std::optional<UnansweredCreate> lost = co_await std::move(finding);
        // The stored note is used when it can be read back; otherwise the same trimmed barcode,
        // SKU and name are put together again, since settleUnanswered compares against trimmed
        // values.
        auto settling = settleUnanswered(lost.value_or(UnansweredCreate{card.barcode.trimmed(), card.sku.trimmed(),
                                                                         card.name.trimmed(), sentAt.toUTC()}));
        const std::optional<QString> landed = co_await std::move(settling);
        // Not found yet: the server may still be storing it; the next attempt looks again.
        if (!landed) throw ProductCreateUnsettledException(card.barcode);
        // Forgotten only after the card was found. On the exception above the note stays and
        // guards the next attempt.
        co_await memory.forget(card.barcode);
        auto storing = storeConfirmed(card, *landed, shopId, mainImage);
        co_return co_await std::move(storing);
    }
    // The server answered: whatever it said, no creation of the barcode is left in doubt.
    answer = *created.value;
    co_await memory.forget(card.barcode);
    // The refusal is raised after the note is cleared, because a refused creation leaves nothing
    // on the server to look for.
    if (!answer.isSuccess()) throw ProductCardRefusedException(refusalReason(answer.error, answer.message));
    auto storing = storeConfirmed(card, *answer.id, shopId, mainImage);
    co_return co_await std::move(storing);
}

// Searches the server page by page for the card an unanswered creation may have made. An id means
// it was found, nothing means the list was read to its end without it, and an exception means the
// question stays open, so callers must not read a failure as "not made".
QCoro::Task<std::optional<QString>> ProductCardRepositoryImpl::settleUnanswered(UnansweredCreate create) {
    // The server's clock may run a little behind ours.
    const QString since = isoUtc(create.sentAtUtc.addSecs(-300));
    qint64 seen = 0;
    for (qint64 page = 1; page <= lookupPageLimit; ++page) {
        products::ProductsResponse answer;
        try {
            auto reading = _parts.products.searchProducts(create.barcode, page, lookupPageSize, since);
            answer = co_await std::move(reading);
        } catch (const std::exception& e) {
            Log::w(QStringLiteral("create: the server could not be asked about an unanswered creation"), e);
            // An unanswered look-up proves nothing, so it must not end as an empty result, which
            // would let a second card through.
            throw ProductCreateUnsettledException(create.barcode);
        }
        const std::size_t listed = answer.products ? answer.products->size() : 0;
        if (answer.products)
            for (const auto& product : *answer.products) {
                // Entries without an id cannot be adopted, and a deleted card does not count as
                // the creation's result.
                if (!product.id || product.id->isEmpty() || product.deleted.value_or(false)) continue;
                // The barcode alone could belong to another product, so SKU and name have to agree
                // too, each trimmed on the server's side as it was in the note.
                if (product.barcode.value_or(QString()).trimmed() != create.barcode) continue;
                if (product.sku.value_or(QString()).trimmed() != create.sku) continue;
                if (product.name.value_or(QString()).trimmed() != create.name) continue;
                Log::i(QStringLiteral("create: adopted the card the server stored without answering: ") + *product.id);
                co_return product.id;
            }
        seen += static_cast<qint64>(listed);
        // A short page is the last one. When pages are full, the reported count ends the search:
        // with a count of 2 and 2 entries seen, no further page is asked for.
        if (listed < static_cast<std::size_t>(lookupPageSize) || (answer.count && seen >= *answer.count)) co_return std::nullopt;
    }
    // Reaching the page limit means entries remain unread, so the answer is "unsettled" rather
    // than "not there".
    Log::w(QStringLiteral("create: too many products answer the look-up of an unanswered creation"));
    throw ProductCreateUnsettledException(create.barcode);
}

// Writes a card the server is known to hold under the server's own id. Fresh creations and adopted
// ones both end here, so the local row looks the same either way.
QCoro::Task<CreatedProductEntity> ProductCardRepositoryImpl::storeConfirmed(CreateProductEntity card, QString productId,
                                                                            QString shopId, std::optional<QString> mainImage) {
    CardSnapshotInput in;
    in.productId = productId;
    in.shopId = shopId;
    in.companyId = _parts.settings.companyId();
    in.retailCurrency = _parts.settings.retailCurrency();
    in.supplyCurrency = priceCurrencies().supply;
    in.mainImage = std::move(mainImage);
    // Both readers swallow their own failures, so missing names cannot keep a confirmed card from
    // being stored.
    auto characteristics = loadCharacteristicMap(_parts.db);
    in.characteristics = co_await std::move(characteristics);
    auto suppliers = supplierRows(_parts.db, productId, card.supplierId);
    in.suppliers = co_await std::move(suppliers);
    ProductSnapshot snapshot = cardSnapshot(card, in);
    ProductTableData row = snapshot.product();
    // The confirmation time is what sets this row apart from one made offline; the snapshot is
    // then rebuilt around the changed row.
    row.serverConfirmedAtMs = now().toMSecsSinceEpoch();
    snapshot = snapshot.withProduct(row);
    auto writing = _parts.db.dao<ProductDao>().addUpdate(snapshot);
    const bool stored = co_await std::move(writing);
    // A failed local write is logged and reported through the flag, not thrown: the card exists on
    // the server, and an exception would invite the user to create it again.
    if (!stored)
        Log::e(QStringLiteral("create: the new card ") + productId +
               QStringLiteral(" was not stored locally; it comes with the next catalogue sync"));
    co_return CreatedProductEntity{SaleHelpers::parseFromProduct(snapshot, shopId), stored};
}

// Makes a card without the server: checks the form, builds the rows under a new local id, and lets
// the intent service store them. Unlike the online path, no note of an unanswered request is
// needed, because nothing is sent from here.
QCoro::Task<CreatedProductEntity> ProductCardRepositoryImpl::createOffline(CreateProductEntity card, QString shopId,
                                                                           bool pluGeneratedOffline) {
    // Both codes are required before anything is read or stored; spaces alone do not count.
    if (card.sku.trimmed().isEmpty() || card.barcode.trimmed().isEmpty())
        throw LocalProductValidationException(LocalProductValidationException::Reason::skuAndBarcodeRequired);
    if (!card.measurementUnitId || card.measurementUnitId->isEmpty())
        throw LocalProductValidationException(LocalProductValidationException::Reason::measurementUnitRequired);
    CardSnapshotInput in;
    // The id is made on the device, since no server answer will supply one; the supplier, category
    // and stock rows below all refer to it.
    in.productId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    in.shopId = shopId;
    in.companyId = _parts.settings.companyId();
    in.retailCurrency = _parts.settings.retailCurrency();
    in.supplyCurrency = priceCurrencies().supply;
    auto characteristics = loadCharacteristicMap(_parts.db);
    in.characteristics = co_await std::move(characteristics);
    auto suppliers = supplierRows(_parts.db, in.productId, card.supplierId);
    in.suppliers = co_await std::move(suppliers);
    ProductSnapshot snapshot = cardSnapshot(card, in);
    ProductTableData row = snapshot.product();
    // The product row has no other place for the margin and the origin of the PLU, so they travel
    // in outbound columns; toOfflineProductEntity reads the margin back from there.
    row.outboundProfitMargin = card.profitMargin;
    row.outboundPluGenerated = pluGeneratedOffline;
    auto links = categoryLinks(_parts.db, in.productId, card.categoryIds);
    std::vector<ProductCategoryLinkTableData> categories = co_await std::move(links);
    // cardSnapshot leaves the category links empty, so the snapshot is put together again with
    // them; the remaining lists are carried over.
    snapshot = ProductSnapshot(row, {}, snapshot.shopStocks(), snapshot.shopPrices(), {}, {}, {}, categories, {},
                               snapshot.suppliers(), snapshot.customFields());
    auto storing = _parts.intents.createOfflineProduct(in.companyId, snapshot, shopId);
    const OfflineProductCreateResult stored = co_await std::move(storing);
    // An existing product's id means the service did not store this card; the exception carries
    // the id so the caller can point to that product.
    if (stored.existingProductId) throw LocalDuplicateProductException(*stored.existingProductId);
    // The service's own version of the card is preferred when it returns one, since it may differ
    // from what was handed in.
    co_return CreatedProductEntity{SaleHelpers::parseFromProduct(stored.product.value_or(snapshot), shopId)};
}

// Looks for another product using a barcode, first in the local database and then, with a
// connection, on the server. The product being edited and deleted products are passed over.
QCoro::Task<std::optional<BarcodeHolderEntity>> ProductCardRepositoryImpl::findBarcodeHolder(QString barcode, QString exceptProductId) {
    const QString code = barcode.trimmed();
    if (code.isEmpty()) co_return std::nullopt;
    // The card an unanswered creation of the barcode may have made is that creation's own: it is
    // adopted when the card is created, never offered as another product.
    auto finding = unansweredCreates().find(code);
    const std::optional<UnansweredCreate> lost = co_await std::move(finding);
    // Without a note this is false for every product. With one, barcode, SKU and name must agree,
    // the same test settleUnanswered uses to adopt a card.
    const auto ownLostCard = [&lost, &code](const std::optional<QString>& barcodeOf, const std::optional<QString>& sku,
                                            const std::optional<QString>& name) {
        return lost && barcodeOf.value_or(QString()).trimmed() == code && sku.value_or(QString()).trimmed() == lost->sku &&
               name.value_or(QString()).trimmed() == lost->name;
    };
    auto reading = _parts.db.dao<ProductDao>().anyBarcodeSearch(code);
    const std::vector<ProductSnapshot> local = co_await std::move(reading);
    for (const auto& card : local) {
        const ProductTableData& row = card.product();
        if (row.id == exceptProductId || row.deleted.value_or(false) || ownLostCard(row.barcode, row.sku, row.name)) continue;
        // The first local holder settles it, so no server request is made.
        co_return BarcodeHolderEntity{row.id, row.name.value_or(QString())};
    }
    if (!checkInternetConnection()) co_return std::nullopt;
    products::ProductsResponse answer;
    try {
        // One page without a time limit is asked for, because the holder may be a product of any
        // age.
        auto asking = _parts.products.searchProducts(code, 1, lookupPageSize, std::nullopt);
        answer = co_await std::move(asking);
    } catch (const std::exception& e) {
        Log::w(QStringLiteral("create: the server could not be asked which product holds a barcode"), e);
        // A failed request answers like "no holder found"; the check informs the user and does not
        // block the form when the server is out of reach.
        co_return std::nullopt;
    }
    if (!answer.products) co_return std::nullopt;
    for (const auto& product : *answer.products) {
        if (!product.id || product.id->isEmpty() || *product.id == exceptProductId || product.deleted.value_or(false)) continue;
        // The search may return products that merely resemble the code, so the barcode itself is
        // compared again here.
        if (!holdsBarcode(product, code) || ownLostCard(product.barcode, product.sku, product.name)) continue;
        co_return BarcodeHolderEntity{*product.id, product.name.value_or(QString())};
    }
    co_return std::nullopt;
}

// No result means the photo was declined or came back without a file name. Failures of the upload
// itself pass through as exceptions, and createOnline handles both outcomes.
QCoro::Task<std::optional<UploadedImage>> ProductCardRepositoryImpl::uploadImage(QString path) {
    // The files client is optional; without one no photo is uploaded.
    if (!_parts.files) co_return std::nullopt;
    // The file is read whole into the request: one grown past the photo limit since it was
    // picked is not sent.
    if (QFileInfo(path).size() > maxPhotoBytes) {
        Log::w(QStringLiteral("create: a photo over the size limit was not uploaded"));
        co_return std::nullopt;
    }
    auto uploading = _parts.files->uploadFile(path);
    const UploadFileResponse answer = co_await std::move(uploading);
    // The creation request refers to a photo by file name, so an answer without one is of no use
    // even if it has an address.
    if (!answer.filename || answer.filename->isEmpty()) co_return std::nullopt;
    co_return UploadedImage{answer.fileUrl.value_or(QString()), *answer.filename};
}

// ---- registry and links ----

QCoro::Task<std::optional<Gs1LookupEntity>> ProductCardRepositoryImpl::lookupProductByBarcode(QString barcode) {
    products::Gs1ProductsResponse answer;
    try {
        auto asking = _parts.products.getGs1Products(barcode, 1);
        answer = co_await std::move(asking);
    } catch (const RequestFailure& failure) {
        const auto status = failure.status();
        // These two statuses are the registry's way of saying the barcode is unknown, which is a
        // normal answer. Other failures go on to the caller.
        if (failure.kind() == RequestFailure::Kind::badResponse && status && (*status == 400 || *status == 404)) co_return std::nullopt;
        throw;
    }
    if (answer.products.empty()) co_return std::nullopt;
    const auto& first = answer.products.front();
    // Only the first product is used. Empty strings become missing values, so the form does not
    // overwrite a field with nothing.
    co_return Gs1LookupEntity{nonEmpty(first.name), nonEmpty(first.sku), nonEmpty(first.brandName),
                              nonEmpty(first.categoryName), nonEmpty(first.ikpu), nonEmpty(first.packageCode)};
}

// Adds a barcode to an existing card. It follows the same pattern as createOnline: settle an
// earlier doubt, note the request, send it, then store the link once the server is known to hold
// it. The result is empty when the card is not stored locally.
QCoro::Task<std::optional<SaleProductEntity>> ProductCardRepositoryImpl::linkBarcode(QString barcode, QString productId,
                                                                                     QString shopId) {
    UnansweredLinks memory = unansweredLinks();
    // A link of this barcode to this card whose answer was lost may stand on the server: it is
    // looked for before the link goes out again.
    auto finding = memory.find(productId, barcode);
    if (const std::optional<UnansweredLink> lost = co_await std::move(finding)) {
        auto looking = linkLanded(*lost);
        const bool linked = co_await std::move(looking);
        // Not there while the back office may still be linking it: it does not go out again yet.
        if (!linked && !madeNothing(lost->sentAtUtc)) throw ProductLinkUnsettledException(barcode);
        // Reached when the link was found or can no longer arrive; in both cases the old note has
        // served its purpose.
        co_await memory.forget(productId, barcode);
        // A link found on the server only needs storing here; sending it again would be a
        // duplicate request.
        if (linked) {
            auto storing = storeLink(barcode, productId, shopId);
            co_return co_await std::move(storing);
        }
    }
    UnansweredLink sending{productId, barcode, now().toUTC()};
    auto remembering = memory.remember(std::move(sending));
    // As with a creation, the note has to be in place before the request leaves.
    co_await std::move(remembering);
    auto linking = attempt(_parts.products.addAdditionalBarcode({productId, barcode}, http));
    const Attempt<products::AdditionalBarcodeResponse> answer = co_await std::move(linking);
    if (answer.failure && lostAnswer(answer.failure)) {
        Log::w(QStringLiteral("create: no answer to the barcode link, looking for it on the server"), answer.failure);
        // linkLanded uses only the product and the barcode; the time fills the structure and is
        // not used in the search.
        auto looking = linkLanded({productId, barcode, now().toUTC()});
        const bool linked = co_await std::move(looking);
        // Not there yet: the server may still be storing it; the next attempt looks again.
        if (!linked) throw ProductLinkUnsettledException(barcode);
        co_await memory.forget(productId, barcode);
        auto storing = storeLink(barcode, productId, shopId);
        co_return co_await std::move(storing);
    }
    // The server answered: whatever it said, the link is no longer in doubt.
    co_await memory.forget(productId, barcode);
    // What is left here is a failure that surely made nothing, so the note is already gone and the
    // original exception goes out.
    if (answer.failure) std::rethrow_exception(answer.failure);
    // The request may succeed as a transfer and still carry an error in its body, so that is
    // tested separately.
    if (answer.value->hasError()) throw ProductCardRefusedException(refusalReason(answer.value->error, answer.value->message));
    auto storing = storeLink(barcode, productId, shopId);
    co_return co_await std::move(storing);
}

// Tells whether the server shows the barcode on the given card. True and false are both firm
// answers; when the server cannot be read to the end, an exception is thrown instead.
QCoro::Task<bool> ProductCardRepositoryImpl::linkLanded(UnansweredLink link) {
    const QString code = link.barcode.trimmed();
    qint64 seen = 0;
    for (qint64 page = 1; page <= lookupPageLimit; ++page) {
        products::ProductsResponse answer;
        try {
            auto reading = _parts.products.searchProducts(code, page, lookupPageSize, std::nullopt);
            answer = co_await std::move(reading);
        } catch (const std::exception& e) {
            Log::w(QStringLiteral("create: the server could not be asked about an unanswered barcode link"), e);
            throw ProductLinkUnsettledException(link.barcode);
        }
        const std::size_t listed = answer.products ? answer.products->size() : 0;
        // Both the card and the code must match: the barcode on another product, or the card
        // without it, does not prove the link.
        if (answer.products)
            for (const auto& product : *answer.products)
                if (product.id == link.productId && !product.deleted.value_or(false) && holdsBarcode(product, code)) co_return true;
        seen += static_cast<qint64>(listed);
        // A short page or a reached count means the list is complete, so the missing link is a
        // firm no.
        if (listed < static_cast<std::size_t>(lookupPageSize) || (answer.count && seen >= *answer.count)) co_return false;
    }
    Log::w(QStringLiteral("create: too many products answer the look-up of an unanswered barcode link"));
    throw ProductLinkUnsettledException(link.barcode);
}

// Adds a link the server already holds to the local copy of the card. A card not stored here is no
// error: the result is simply empty.
QCoro::Task<std::optional<SaleProductEntity>> ProductCardRepositoryImpl::storeLink(QString barcode, QString productId, QString shopId) {
    auto reading = _parts.db.dao<ProductDao>().get(productId);
    const std::optional<ProductSnapshot> card = co_await std::move(reading);
    if (!card) {
        Log::w(QStringLiteral("create: linked a barcode to a card not stored here yet: ") + productId);
        co_return std::nullopt;
    }
    std::vector<QString> barcodes = card->additionalBarcodes();
    // Storing the same link twice leaves one entry, which lets a settled link be stored again
    // without harm.
    if (std::find(barcodes.begin(), barcodes.end(), barcode) == barcodes.end()) barcodes.push_back(barcode);
    // The rows are rebuilt for the full list, the earlier codes along with the new one, because
    // withBarcodes is given the card's complete set.
    std::vector<ProductBarcodeTableData> rows;
    for (const auto& code : barcodes) {
        ProductBarcodeTableData row;
        row.productId = productId;
        row.barcode = code;
        rows.push_back(row);
    }
    const ProductSnapshot linked = card->withBarcodes(rows);
    auto writing = _parts.db.dao<ProductDao>().addUpdate(linked);
    co_await std::move(writing);
    co_return SaleHelpers::parseFromProduct(linked, shopId);
}

// Built anew on each call, so the notes belong to the company and user in the settings at that
// moment.
UnansweredCreates ProductCardRepositoryImpl::unansweredCreates() const {
    return UnansweredCreates(_parts.db, _parts.settings.companyId(), _parts.settings.userId());
}

UnansweredLinks ProductCardRepositoryImpl::unansweredLinks() const {
    return UnansweredLinks(_parts.db, _parts.settings.companyId(), _parts.settings.userId());
}

// Goes through the noted creations and links and settles those it can, returning how many remain
// in doubt. One that fails does not stop the rest.
QCoro::Task<int> ProductCardRepositoryImpl::settleRequestsInDoubt() {
    int left = 0;
    UnansweredCreates creates = unansweredCreates();
    auto listing = creates.all();
    const std::vector<UnansweredCreate> lostCreates = co_await std::move(listing);
    for (const auto& lost : lostCreates) {
        // attempt turns the exception of an unreachable server into a value, so the loop can count
        // this entry and go on to the next.
        auto settling = attempt(settleUnanswered(lost));
        const Attempt<std::optional<QString>> settled = co_await std::move(settling);
        if (settled.failure) {
            ++left;
            continue;
        }
        // Not there while the back office may still be making it: it stays in doubt.
        if (!*settled.value && !madeNothing(lost.sentAtUtc)) {
            ++left;
            continue;
        }
        // Found, the catalogue's pass brings the card; not there, nothing of it stands on the server.
        Log::i(QStringLiteral("create: an unanswered creation is settled at the session's start: ") + lost.barcode);
        // No card is stored here, since a note holds just barcode, SKU, name and time, too little
        // to build one.
        co_await creates.forget(lost.barcode);
    }
    UnansweredLinks links = unansweredLinks();
    auto listingLinks = links.all();
    const std::vector<UnansweredLink> lostLinks = co_await std::move(listingLinks);
    for (const auto& lost : lostLinks) {
        auto looking = attempt(linkLanded(lost));
        const Attempt<bool> landed = co_await std::move(looking);
        // The failure has to be tested first: without an answer there is no value to read.
        if (landed.failure || (!*landed.value && !madeNothing(lost.sentAtUtc))) {
            ++left;
            continue;
        }
        if (*landed.value) {
            // Unlike a lost creation, a lost link has what is needed to store it. Without a
            // current shop an empty shop id is passed on.
            auto storing = attempt(storeLink(lost.barcode, lost.productId, _parts.settings.currentShopId().value_or(QString())));
            const Attempt<std::optional<SaleProductEntity>> stored = co_await std::move(storing);
            if (stored.failure) Log::e(QStringLiteral("create: a link found on the server was not stored locally"), stored.failure);
        }
        // Forgotten even when the local write failed, because the server holds the link and the
        // request is no longer in doubt.
        co_await links.forget(lost.productId, lost.barcode);
    }
    co_return left;
}

// ---- reference data ----

QCoro::Task<std::vector<Option>> ProductCardRepositoryImpl::loadBrands() {
    // Brands come from the local database alone; no server request is made here.
    auto reading = _parts.db.dao<BrandDao>().getAll();
    co_return optionsOf(co_await std::move(reading));
}

QCoro::Task<std::vector<Option>> ProductCardRepositoryImpl::loadSuppliers() {
    auto reading = _parts.db.dao<SupplierDao>().getAll();
    co_return optionsOf(co_await std::move(reading));
}

QCoro::Task<std::vector<MeasurementUnitItemEntity>> ProductCardRepositoryImpl::loadMeasurementUnits() {
    auto reading = _parts.db.dao<MeasurementUnitDao>().getAll();
    // Not const, because the server's answer is added to the same list below.
    std::vector<MeasurementUnitSnapshot> units = co_await std::move(reading);
    // The catalogue's pass brings the units some time after the first load; a card made before it
    // would have none to choose, so the back office is asked and the answer kept.
    if (units.empty() && checkInternetConnection()) {
        try {
            auto asking = _parts.products.getMeasurementUnits();
            const products::MeasurementUnitsResponse answer = co_await std::move(asking);
            for (const auto& u : answer.measurementUnits)
                units.push_back(MeasurementUnitSnapshot{u.id, u.name, u.companyId, u.shortName, u.precision, u.isEditable, u.isDefault});
            // An empty answer is not stored, so the next load asks the server again.
            if (!units.empty()) {
                auto keeping = _parts.db.dao<MeasurementUnitDao>().putAll(units);
                co_await std::move(keeping);
            }
        } catch (const std::exception& e) {
            // The failure stays here. If the answer arrived and only storing it failed, the units
            // are still offered.
            Log::e(QStringLiteral("create: load measurement units from the server failed"), e);
        }
    }
    std::vector<MeasurementUnitItemEntity> out;
    // An empty short name becomes a missing one, so the form does not show a blank abbreviation.
    for (const auto& u : units)
        out.push_back({u.id, u.name, u.shortName.isEmpty() ? std::nullopt : std::optional<QString>(u.shortName), u.isDefault});
    co_return out;
}

QCoro::Task<std::vector<ShopItemEntity>> ProductCardRepositoryImpl::loadShops() {
    auto reading = _parts.db.dao<ShopDao>().getAll();
    const auto shops = co_await std::move(reading);
    std::vector<ShopItemEntity> out;
    for (const auto& s : shops) {
        const QString name = s.shop.name.value_or(QString());
        // A shop without a name still has to be selectable, so it is shown as a dash.
        out.push_back({s.shop.id, name.isEmpty() ? QStringLiteral("—") : name});
    }
    co_return out;
}

// Collects the top-level categories over several pages; their children come nested inside them. A
// failed page throws away the whole run, and the callers then use the stored categories.
QCoro::Task<std::vector<products::ProductCategoryDto>> ProductCardRepositoryImpl::fetchAllCategories() {
    std::vector<products::ProductCategoryDto> all;
    QSet<QString> seen;
    for (int page = 1; page <= categoryPageLimit; ++page) {
        auto fetching = _parts.products.getCategoryTree(categoryPageSize, _parts.settings.companyId(), page);
        const products::CategoriesResponse answer = co_await std::move(fetching);
        // Counts what this page added. A server that repeats its last page adds nothing new, which
        // ends the loop.
        int fresh = 0;
        for (const auto& category : answer.categories) {
            if (seen.contains(category.id)) continue;
            seen.insert(category.id);
            all.push_back(category);
            ++fresh;
        }
        if (fresh == 0 || static_cast<int>(answer.categories.size()) < categoryPageSize) break;
        // The count is trusted only when it is above 0; otherwise short or repeated pages decide.
        // It is compared with top-level entries, not with nested ones.
        if (answer.count > 0 && static_cast<qint64>(all.size()) >= answer.count) break;
    }
    co_return all;
}

// Gives the categories as a flat list, from the server when it answers and from the database
// otherwise.
QCoro::Task<std::vector<Option>> ProductCardRepositoryImpl::loadCategories() {
    try {
        auto fetching = fetchAllCategories();
        const std::vector<products::ProductCategoryDto> all = co_await std::move(fetching);
        std::vector<Option> out;
        walkCategories(all, out);
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load categories failed, using cache"), e);
    }
    // Reached only after a failure, since the try block returns on success, even with an empty
    // list.
    auto reading = _parts.db.dao<CatalogCategoryDao>().getAll();
    const auto stored = co_await std::move(reading);
    std::vector<Option> out;
    for (const auto& c : stored)
        if (c.deletedAt.value_or(0) == 0) out.push_back(Option{c.id, c.name, std::nullopt});
    co_return out;
}

// Gives the same categories with level and parent for a tree view. The server's nesting is walked,
// while stored rows bring their own parent and level.
QCoro::Task<std::vector<CategoryNodeEntity>> ProductCardRepositoryImpl::loadCategoryTree() {
    try {
        auto fetching = fetchAllCategories();
        const std::vector<products::ProductCategoryDto> all = co_await std::move(fetching);
        std::vector<CategoryNodeEntity> out;
        walkCategoryNodes(all, std::nullopt, 0, out);
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load category tree failed, using cache"), e);
    }
    auto reading = _parts.db.dao<CatalogCategoryDao>().getAll();
    const auto stored = co_await std::move(reading);
    std::vector<CategoryNodeEntity> out;
    for (const auto& c : stored) {
        if (c.deletedAt.value_or(0) != 0) continue;
        // An empty parent id means a root, and is turned into "no parent" so both sources describe
        // roots alike.
        const std::optional<QString> parent = c.parentId && !c.parentId->isEmpty() ? c.parentId : std::nullopt;
        // Without a stored level the number of ancestors serves: two parent ids give level 2, none
        // gives 0, matching the walk over the server's tree.
        const int level = c.levelNumber ? static_cast<int>(*c.levelNumber) : static_cast<int>(c.allParentIds.size());
        out.push_back({c.id, c.name, parent, level});
    }
    co_return out;
}

QCoro::Task<std::vector<ProductCustomFieldEntity>> ProductCardRepositoryImpl::loadCustomFields() {
    // One rule for both sources, so the form offers the same fields online and from the cache.
    // Fixed fields, deleted ones and the one with system name NTIN are kept out.
    const auto offered = [](const QString& id, bool dynamic, qint64 deletedAt, const QString& systemName) {
        return !id.isEmpty() && dynamic && deletedAt == 0 && systemName != QStringLiteral("NTIN");
    };
    try {
        auto asking = _parts.products.getProductCharacteristics();
        const products::ProductCharacteristicsResponse answer = co_await std::move(asking);
        std::vector<ProductCustomFieldEntity> out;
        for (const auto& c : answer.productCharacteristics)
            if (offered(c.id, c.isDynamic, c.deletedAt, c.systemName)) out.push_back({c.id, c.name, c.systemName});
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load custom fields failed, using cache"), e);
    }
    // The stored list stands in only when the request failed; an empty server answer is returned
    // as it is.
    auto reading = _parts.db.dao<ProductCharacteristicDao>().getAll();
    const auto stored = co_await std::move(reading);
    std::vector<ProductCustomFieldEntity> out;
    for (const auto& c : stored)
        if (offered(c.id, c.isDynamic, c.deletedAt.value_or(0), c.systemName)) out.push_back({c.id, c.name, c.systemName});
    co_return out;
}

// Offers values for a custom field: first the locally known unresolved ones, then the server's, or
// the stored ones when the server gives none. It ends in an empty list rather than an exception.
QCoro::Task<std::vector<Option>> ProductCardRepositoryImpl::loadCustomFieldValues(QString customFieldId) {
    try {
        const QString company = _parts.settings.companyId();
        std::vector<Option> found;
        auto unresolved = _parts.db.dao<ProductDao>().getUnresolvedCustomFieldValues(customFieldId, company);
        for (const auto& value : co_await std::move(unresolved)) found.push_back(Option{value, value, std::nullopt});
        std::vector<Option> server;
        if (checkInternetConnection()) {
            try {
                auto asking = _parts.products.getProductCustomFieldValues(customFieldId, 100);
                const auto answer = co_await std::move(asking);
                for (const auto& v : answer.productCustomFields) {
                    const QString value = v.value.value_or(QString());
                    const QString name = v.name.value_or(QString());
                    // The key is the id when there is one, then the value, then the name. An entry
                    // with no id, value "Red" and name "R" gets the key "Red" and is shown as
                    // "Red".
                    const QString key = v.id ? *v.id : !value.isEmpty() ? value : name;
                    server.push_back(Option{key, !value.isEmpty() ? value : name, std::nullopt});
                }
            } catch (const std::exception& e) {
                Log::e(QStringLiteral("create: load custom field values failed, using cache"), e);
                // A list broken off halfway is dropped, so the stored values below replace it as a
                // whole.
                server.clear();
            }
        }
        // Covers three cases at once: no connection, a failed request and an empty answer.
        if (server.empty()) {
            auto stored = _parts.db.dao<ProductDao>().getCustomFieldValues(customFieldId, company);
            for (const auto& value : co_await std::move(stored)) server.push_back(Option{value, value, std::nullopt});
        }
        found.insert(found.end(), server.begin(), server.end());
        std::vector<Option> out;
        QSet<QString> names;
        for (const auto& option : found) {
            // Blank names are skipped and the first of equal names wins. Since unresolved values
            // lead the list, a local "Red" keeps its place and key over a server "Red" with an id.
            if (option.name.trimmed().isEmpty() || names.contains(option.name)) continue;
            names.insert(option.name);
            out.push_back(option);
        }
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load custom field values failed"), e);
    }
    co_return std::vector<Option>{};
}

// Creates the brand on the server first and then keeps a local copy, so the next loadBrands
// already lists it.
QCoro::Task<Option> ProductCardRepositoryImpl::createBrand(QString name) {
    auto creating = _parts.products.createBrand({name}, http);
    // A refusal throws here, before anything is written locally.
    const Option created = createdOption(co_await std::move(creating), name);
    const QString& id = created.key;
    const QString& label = created.name;
    try {
        auto caching = _parts.db.dao<BrandDao>().putAll({BrandSnapshot{id, label, _parts.settings.companyId(), std::nullopt}});
        co_await std::move(caching);
    } catch (const std::exception& e) {
        // The brand exists on the server, so a failed local write is logged and the option is
        // still returned for use.
        Log::e(QStringLiteral("create: cache created brand failed"), e);
    }
    co_return created;
}

// Follows the same order as createBrand: server first, then the local copy, whose failure does not
// undo the result.
QCoro::Task<Option> ProductCardRepositoryImpl::createSupplier(QString name) {
    auto creating = _parts.products.createSupplier({name}, http);
    const Option created = createdOption(co_await std::move(creating), name);
    const QString& id = created.key;
    const QString& label = created.name;
    try {
        SupplierSnapshot supplier;
        supplier.id = id;
        supplier.companyId = _parts.settings.companyId();
        supplier.name = label;
        auto caching = _parts.db.dao<SupplierDao>().put(supplier);
        co_await std::move(caching);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: cache created supplier failed"), e);
    }
    co_return created;
}

// Unlike a brand or supplier, the new field is not written to the database here; the caller gets
// it directly.
QCoro::Task<ProductCustomFieldEntity> ProductCardRepositoryImpl::createCustomField(QString name) {
    products::CreateCharacteristicRequest request;
    request.companyId = _parts.settings.companyId();
    request.name = name;
    auto creating = _parts.products.createProductCharacteristic(std::move(request), http);
    const products::CreateCharacteristicResponse answer = co_await std::move(creating);
    if (!answer.isSuccess()) throw ProductCardRefusedException(refusalReason(answer.error, answer.message));
    // The system name is left empty, which customFieldRows reads as "no system name" when it falls
    // back to the form's names.
    co_return ProductCustomFieldEntity{*answer.id, name, QString()};
}

// ---- codes and prices ----

QCoro::Task<QString> ProductCardRepositoryImpl::generateSku() {
    QSet<QString> taken;
    try {
        auto reading = _parts.db.dao<ProductDao>().getDistinctSkus();
        // Stored SKUs are compared trimmed and in upper case, so " ab1 " blocks "AB1".
        for (const auto& sku : co_await std::move(reading)) taken.insert(sku.trimmed().toUpper());
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: read stored SKUs failed"), e);
    }
    // 17.5 million codes: a free one comes within a few draws unless the catalogue is absurd.
    QString sku = drawSku(_parts.random);
    // Redraws stop after 100 tries, so the method ends however full the set is. When the stored
    // SKUs could not be read the set is empty and the first draw is taken.
    for (int attempt = 0; attempt < 100 && taken.contains(sku); ++attempt) sku = drawSku(_parts.random);
    co_return sku;
}

// With a connection the server hands out the code; without one the next number after the highest
// stored PLU is used. The flag in the result says which, and createProduct keeps a locally made
// code on the offline path.
QCoro::Task<std::optional<GeneratedPlu>> ProductCardRepositoryImpl::generatePlu() {
    if (checkInternetConnection()) {
        auto asking = _parts.products.generatePluCodes(1);
        const auto answer = co_await std::move(asking);
        // An empty answer gives no code; the local numbering is not used as a substitute while
        // there is a connection.
        if (answer.pluCode.empty()) co_return std::nullopt;
        co_return GeneratedPlu{answer.pluCode.front(), false};
    }
    auto reading = _parts.db.dao<ProductDao>().getHighestScalePlu();
    const std::optional<qint64> highest = co_await std::move(reading);
    // A highest stored PLU of 41 gives "42"; with none stored, numbering starts at "1".
    co_return GeneratedPlu{QString::number(highest ? *highest + 1 : 1), true};
}

// Gives the rate from the supply currency to the retail currency, using the rates stored for the
// company.
QCoro::Task<double> ProductCardRepositoryImpl::loadExchangeRate() {
    try {
        auto reading = _parts.db.dao<CompanyCurrencyDao>().find();
        const auto currencies = co_await std::move(reading);
        const PriceCurrencies asked = priceCurrencies();
        // Without a stored currency record an empty rate list is passed, leaving the outcome to
        // purchaseToRetailRate.
        co_return purchaseToRetailRate(asked.supply, asked.retail,
                                       currencies ? currencies->currencyRates : std::vector<CurrencyRateSnapshot>{});
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load currency rate failed"), e);
    }
    // Reached after a failed read: a rate of 1 leaves prices as they are.
    co_return 1.0;
}

// ---- refused offline cards ----

QCoro::Task<std::optional<OfflineProductEntity>> ProductCardRepositoryImpl::loadOfflineProduct(QString productId) {
    auto reading = _parts.db.dao<ProductDao>().get(productId);
    const std::optional<ProductSnapshot> stored = co_await std::move(reading);
    // Only a live card that was made offline can be edited this way; for others the result is
    // empty, not an error.
    if (!stored || stored->product().deleted.value_or(false) || !stored->product().createdOffline.value_or(false))
        co_return std::nullopt;
    co_return toOfflineProductEntity(*stored);
}

QCoro::Task<int> ProductCardRepositoryImpl::loadOfflineProductOrderCount(QString productId) {
    auto counting = _parts.intents.getOfflineProductOrderCount(productId);
    co_return co_await std::move(counting);
}

// Saves the user's edit of an offline card and queues it again. Everything the edit needs is read
// first, then the service is given a function that applies it to the stored card.
QCoro::Task<> ProductCardRepositoryImpl::updateOfflineProduct(OfflineProductEntity product) {
    // The same rules as in createOffline, repeated because an edit can empty these fields again.
    if (product.sku.trimmed().isEmpty() || product.barcode.trimmed().isEmpty())
        throw LocalProductValidationException(LocalProductValidationException::Reason::skuAndBarcodeRequired);
    if (!product.measurementUnitId || product.measurementUnitId->isEmpty())
        throw LocalProductValidationException(LocalProductValidationException::Reason::measurementUnitRequired);
    // Stays empty when the chosen unit is no longer stored; applyOfflineEdit then keeps the unit's
    // id and clears its names.
    std::optional<MeasurementUnitSnapshot> unit;
    {
        auto reading = _parts.db.dao<MeasurementUnitDao>().getAll();
        for (const auto& u : co_await std::move(reading))
            if (u.id == *product.measurementUnitId) unit = u;
    }
    // Filled completely before the service is called, because the edit function is an ordinary one
    // and cannot wait for the database.
    OfflineEditContext context;
    auto links = categoryLinks(_parts.db, product.id, product.categoryIds);
    context.categories = co_await std::move(links);
    auto suppliers = supplierRows(_parts.db, product.id, product.supplierId);
    context.suppliers = co_await std::move(suppliers);
    auto characteristics = loadCharacteristicMap(_parts.db);
    context.characteristics = co_await std::move(characteristics);
    context.unit = unit;
    context.retailCurrency = _parts.settings.retailCurrency();
    context.supplyCurrency = priceCurrencies().supply;
    // The edit works on the card the service passes in, not on a copy read earlier. The form and
    // context are captured by value, so the function does not depend on this method's locals.
    auto resubmitting = _parts.intents.resubmitOfflineProduct(
        [product, context](ProductSnapshot stored) { return applyOfflineEdit(stored, product, context); }, product.id);
    const OfflineProductResubmission outcome = co_await std::move(resubmitting);
    // Each refusal becomes an exception of its own: a pair already taken names the owning product,
    // a locked card names the card itself.
    switch (outcome.outcome) {
        case OfflineProductResubmission::Outcome::resubmitted: co_return;
        case OfflineProductResubmission::Outcome::pairTaken: throw LocalDuplicateProductException(outcome.ownerId.value_or(QString()));
        case OfflineProductResubmission::Outcome::locked: throw OfflineProductLockedException(product.id);
    }
}

// Asks the service to remove an offline card; the service decides whether that is possible, and a
// refusal reaches the caller as an exception.
QCoro::Task<> ProductCardRepositoryImpl::deleteOfflineProduct(QString productId) {
    auto deleting = _parts.intents.deleteOfflineProduct(productId);
    const OfflineProductDeletion outcome = co_await std::move(deleting);
    switch (outcome.outcome) {
        case OfflineProductDeletion::Outcome::deleted: co_return;
        // Orders not yet sent still refer to the card; their number goes along so the message can
        // state it.
        case OfflineProductDeletion::Outcome::stillNeeded: throw OfflineProductStillNeededException(productId, outcome.unsentOrders);
        case OfflineProductDeletion::Outcome::notParked: throw OfflineProductLockedException(productId);
    }
}

}  // namespace marvo::product_card
