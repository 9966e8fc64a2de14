#pragma once

#include <QDateTime>

#include <functional>

#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "features/product_card/data/unanswered_creates.h"
#include "features/product_card/data/unanswered_links.h"
#include "features/product_card/domain/repositories/product_card_repository.h"

namespace marvo {
class FilesApiClient;
class LocalStorage;
class MarvoSqliteDatabase;
class OutboundIntentService;
class ProductSnapshot;
class ProductsApiClient;
}  // namespace marvo

namespace marvo::product_card {

// The product editor's repository over the back office's catalogue calls, the local database and
// the outbound queue. Online creation asks for the answer in the HTTP body; every creation and
// every link is written down as in doubt before it goes out (`UnansweredCreates`,
// `UnansweredLinks`) and forgotten once the server answered it. One whose answer was lost is
// settled by asking the server for its barcode before anything of that barcode is sent or
// queued again, so a retry from any sheet, online or offline, after a sign-out or a restart,
// never makes a second card or a second link.
class ProductCardRepositoryImpl : public ProductCardRepository {
public:
    struct Parts {
        ProductsApiClient& products;
        FilesApiClient* files = nullptr;  // none: photos picked offline stay unsent
        MarvoSqliteDatabase& db;
        OutboundIntentService& intents;
        LocalStorage& settings;
        std::function<int(int)> random;  // an integer from 0 to n - 1; none: the process generator
        std::function<QDateTime()> now;  // none: the system clock
    };
    explicit ProductCardRepositoryImpl(Parts parts);

    QCoro::Task<CreatedProductEntity> createProduct(CreateProductEntity card, QString shopId, bool offline,
                                                    std::vector<ProductPhotoEntity> photos, bool pluGeneratedOffline) override;
    QCoro::Task<std::optional<BarcodeHolderEntity>> findBarcodeHolder(QString barcode, QString exceptProductId) override;
    QCoro::Task<std::optional<UploadedImage>> uploadImage(QString path) override;
    [[nodiscard]] bool checkInternetConnection() const override;
    [[nodiscard]] Stream<bool> watchInternetConnection() override;
    QCoro::Task<bool> checkScalesInstalled() override;
    [[nodiscard]] Stream<bool> watchScalesInstalled() override;
    QCoro::Task<std::optional<Gs1LookupEntity>> lookupProductByBarcode(QString barcode) override;
    QCoro::Task<std::optional<SaleProductEntity>> linkBarcode(QString barcode, QString productId, QString shopId) override;
    QCoro::Task<std::vector<Option>> loadBrands() override;
    QCoro::Task<std::vector<Option>> loadSuppliers() override;
    QCoro::Task<std::vector<MeasurementUnitItemEntity>> loadMeasurementUnits() override;
    QCoro::Task<std::vector<ShopItemEntity>> loadShops() override;
    QCoro::Task<std::vector<Option>> loadCategories() override;
    QCoro::Task<std::vector<CategoryNodeEntity>> loadCategoryTree() override;
    QCoro::Task<std::vector<ProductCustomFieldEntity>> loadCustomFields() override;
    QCoro::Task<std::vector<Option>> loadCustomFieldValues(QString customFieldId) override;
    QCoro::Task<Option> createBrand(QString name) override;
    QCoro::Task<Option> createSupplier(QString name) override;
    QCoro::Task<ProductCustomFieldEntity> createCustomField(QString name) override;
    QCoro::Task<QString> generateSku() override;
    QCoro::Task<std::optional<GeneratedPlu>> generatePlu() override;
    QCoro::Task<double> loadExchangeRate() override;
    [[nodiscard]] bool checkPermitNegativeMargin() const override;
    [[nodiscard]] PriceCurrencies priceCurrencies() const override;
    QCoro::Task<std::optional<OfflineProductEntity>> loadOfflineProduct(QString productId) override;
    QCoro::Task<int> loadOfflineProductOrderCount(QString productId) override;
    QCoro::Task<> updateOfflineProduct(OfflineProductEntity product) override;
    QCoro::Task<> deleteOfflineProduct(QString productId) override;

    // Asks the back office about every creation and link of the signed-in company still in doubt
    // (a session's start): a card or link found there, or shown not to be there, is settled; one
    // the server cannot be asked about stays. Answers how many stay.
    QCoro::Task<int> settleRequestsInDoubt();

    // At most this many page requests of `categoryPageSize` for one category tree.
    static constexpr int categoryPageLimit = 20;
    static constexpr int categoryPageSize = 500;
    // The look-up of an unanswered creation reads at most this many pages of `lookupPageSize`.
    static constexpr int lookupPageLimit = 20;
    static constexpr int lookupPageSize = 100;

private:
    QCoro::Task<CreatedProductEntity> createOnline(CreateProductEntity card, QString shopId, std::vector<ProductPhotoEntity> photos);
    QCoro::Task<CreatedProductEntity> createOffline(CreateProductEntity card, QString shopId, bool pluGeneratedOffline);
    // The card a creation whose answer was lost made on the server, none when it made none; throws
    // ProductCreateUnsettledException when the server cannot tell.
    QCoro::Task<std::optional<QString>> settleUnanswered(UnansweredCreate create);
    // Whether the server's card holds the barcode; throws ProductLinkUnsettledException when the
    // server cannot tell.
    QCoro::Task<bool> linkLanded(UnansweredLink link);
    // The link the server holds, copied into the local card.
    QCoro::Task<std::optional<SaleProductEntity>> storeLink(QString barcode, QString productId, QString shopId);
    [[nodiscard]] UnansweredCreates unansweredCreates() const;
    [[nodiscard]] UnansweredLinks unansweredLinks() const;
    QCoro::Task<CreatedProductEntity> storeConfirmed(CreateProductEntity card, QString productId, QString shopId,
                                                     std::optional<QString> mainImage);
    [[nodiscard]] QDateTime now() const;
    // Whether a look-up that found nothing of a request sent at `sentAtUtc` says it made nothing.
    [[nodiscard]] bool madeNothing(const QDateTime& sentAtUtc) const;
    // The company's top-level categories with their subtrees, page by page.
    QCoro::Task<std::vector<products::ProductCategoryDto>> fetchAllCategories();

    Parts _parts;
};

}  // namespace marvo::product_card
