#pragma once

#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/products/product_requests.h"
#include "core/network/clients/products/product_responses.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/http/answer_headers.h"
#include "core/network/rest_client.h"

namespace marvo {

// The company's catalogue in the back office: product pages and lookups, the products bootstrap
// cache, product writes and the catalogue's reference lists. Bodies are written and answers read
// in the shared JSON worker, since catalogue pages are large.
class ProductsApiClient : public RestClient {
public:
    using RestClient::RestClient;

    // `channel` is the answer channel of the create calls (callers pass "HTTP").
    QCoro::Task<products::ProductsResponse> getProducts(qint64 page, qint64 limit,
                                                        std::optional<QString> lastUpdateDate,
                                                        bool withDeleted = false);
    // The same page with the server's time of the answer.
    QCoro::Task<Dated<products::ProductsResponse>> getProductsDated(qint64 page, qint64 limit,
                                                                    std::optional<QString> lastUpdateDate,
                                                                    bool withDeleted = false);
    QCoro::Task<products::ProductsResponse> getProductsByIds(products::ProductsByIdsRequest request);
    // The product search for a text (a barcode, a name), changed since `lastUpdateDate` when given.
    QCoro::Task<products::ProductsResponse> searchProducts(QString search, qint64 page, qint64 limit,
                                                           std::optional<QString> lastUpdateDate);
    // The answer's "message" is the correlation id of the cache announcement on the websocket.
    QCoro::Task<BaseResponse> getProductsCache();
    QCoro::Task<products::ProductCreateResponse> createProduct(products::CreateProductRequest request,
                                                               QString channel);
    QCoro::Task<BaseResponse> updateProduct(QString productId, products::UpdateProductRequest request);
    QCoro::Task<products::AdditionalBarcodeResponse> addAdditionalBarcode(
        products::AddAdditionalBarcodeRequest request, QString channel);
    QCoro::Task<products::CreateOptionResponse> createBrand(products::CreateOptionRequest request, QString channel);
    QCoro::Task<products::CreateOptionResponse> createSupplier(products::CreateOptionRequest request,
                                                               QString channel);
    QCoro::Task<products::CreateCharacteristicResponse> createProductCharacteristic(
        products::CreateCharacteristicRequest request, QString channel);

    QCoro::Task<products::BrandsResponse> getBrands();
    QCoro::Task<products::SuppliersResponse> getSuppliers(std::optional<QString> search = std::nullopt);
    QCoro::Task<products::CategoriesResponse> getCategoryTree(qint64 limit, QString companyId, qint64 page);
    QCoro::Task<products::CategoriesResponse> getCategoryList(QString companyId, qint64 limit, qint64 page);
    QCoro::Task<products::MeasurementUnitsResponse> getMeasurementUnits();
    QCoro::Task<products::ProductCharacteristicsResponse> getProductCharacteristics(
        std::optional<bool> showVisibleWhenDeleted = std::nullopt);
    QCoro::Task<products::ProductCustomFieldValuesResponse> getProductCustomFieldValues(QString customFieldId,
                                                                                       qint64 limit);
    QCoro::Task<products::ProductSettingResponse> getProductSetting();
    QCoro::Task<products::Gs1ProductsResponse> getGs1Products(QString barcode, qint64 limit);
    QCoro::Task<products::PluCodesResponse> generatePluCodes(qint64 count);

private:
    template <typename Answer, typename Body>
    QCoro::Task<Answer> post(QString path, QueryParams query, Body body);
    template <typename Answer>
    QCoro::Task<Answer> get(QString path, QueryParams query = {});
};

}  // namespace marvo
