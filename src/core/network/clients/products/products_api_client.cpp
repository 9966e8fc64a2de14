/*
 * Turns each catalogue call into one HTTP request and one typed answer. Plain reads hand their
 * query to the get helper, and the create calls hand a channel query and a record to post; both
 * helpers await the response and decode it into the type the caller names. Some page reads and the
 * product update write these steps out, because they need the response's date, row information for
 * decodePage, or a PUT. No method here stores a result, and method arguments are taken by value so
 * that they stay alive while a coroutine is suspended.
 */
#include "core/network/clients/products/products_api_client.h"

namespace marvo {

using namespace products;

namespace {
// Runs to its end before post is entered, so the reference only has to live that long. For the
// channel "HTTP" the list holds one pair, Marvo-Response-Channel and HTTP.
QueryParams channelQuery(const QString& channel) { return {{QString::fromLatin1(responseChannelKey), channel}}; }
}  // namespace

// Body is deduced from the argument, but Answer appears only in the return type and must be named
// by the caller. Both helper templates are defined in this source file, so a use from another one
// would not link.
template <typename Answer, typename Body>
QCoro::Task<Answer> ProductsApiClient::post(QString path, QueryParams query, Body body) {
    // The request is made only once the whole body has been encoded. The body is moved away here
    // and must not be read afterwards.
    QByteArray bytes = co_await encode(std::move(body), DecodeOn::worker);
    HttpResponse response = co_await call("POST", std::move(path), std::move(query), std::move(bytes));
    Answer out = co_await decode<Answer>(std::move(response));
    co_return out;
}

template <typename Answer>
QCoro::Task<Answer> ProductsApiClient::get(QString path, QueryParams query) {
    HttpResponse response = co_await call("GET", std::move(path), std::move(query));
    Answer out = co_await decode<Answer>(std::move(response));
    co_return out;
}

// Delegates to the dated variant and drops the server time, so both send the same query and a
// change to it is made once.
QCoro::Task<ProductsResponse> ProductsApiClient::getProducts(qint64 page, qint64 limit,
                                                             std::optional<QString> lastUpdateDate, bool withDeleted) {
    Dated<ProductsResponse> answer = co_await getProductsDated(page, limit, std::move(lastUpdateDate), withDeleted);
    co_return std::move(answer.body);
}

QCoro::Task<Dated<ProductsResponse>> ProductsApiClient::getProductsDated(qint64 page, qint64 limit,
                                                                         std::optional<QString> lastUpdateDate,
                                                                         bool withDeleted) {
    // Archived products are always asked for, while deleted ones depend on the caller. Without a
    // last update date the entry stays in the list with a null value.
    QueryParams query{{QStringLiteral("page"), text(page)},
                      {QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("with_archived"), text(true)},
                      {QStringLiteral("last_update_date"), std::move(lastUpdateDate)},
                      {QStringLiteral("with_deleted"), text(withDeleted)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v2/product-search"), std::move(query));
    // Must come before decodePage, because the response is moved away there and its headers can no
    // longer be read.
    std::optional<QDateTime> sentAt = serverDateOf(response);
    // The key is the wire name of the list in Fields<ProductsResponse>, so the two change
    // together. The limit is the number sent in the query: a call with 500 has 500 in both places.
    const PageRows rows{{"products"}, limit};
    auto decoding = decodePage<ProductsResponse>(std::move(response), rows);
    ProductsResponse out = co_await std::move(decoding);
    co_return Dated<ProductsResponse>{std::move(out), std::move(sentAt)};
}

// Not a coroutine itself: it builds the query and returns the task of get. It uses the same path
// as getProductsDated, but always sends with_deleted as false and decodes without row information.
QCoro::Task<ProductsResponse> ProductsApiClient::searchProducts(QString search, qint64 page, qint64 limit,
                                                                std::optional<QString> lastUpdateDate) {
    QueryParams query{{QStringLiteral("page"), text(page)},
                      {QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("with_archived"), text(true)},
                      {QStringLiteral("search"), std::move(search)},
                      {QStringLiteral("last_update_date"), std::move(lastUpdateDate)},
                      {QStringLiteral("with_deleted"), text(false)}};
    return get<ProductsResponse>(QStringLiteral("/v2/product-search"), std::move(query));
}

QCoro::Task<ProductsResponse> ProductsApiClient::getProductsByIds(ProductsByIdsRequest request) {
    // Copied first, because the request is moved into encode on the next line while the limit is
    // still needed for the page rows.
    const qint64 limit = request.limit;
    QByteArray bytes = co_await encode(std::move(request), DecodeOn::worker);
    // The query is empty since the ids and the limit travel in the JSON body.
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/product-search-with-filters"), {}, std::move(bytes));
    const PageRows rows{{"products"}, limit};
    auto decoding = decodePage<ProductsResponse>(std::move(response), rows);
    ProductsResponse out = co_await std::move(decoding);
    co_return out;
}

// The answer carries a message and no products; the chunk descriptors arrive separately as a
// ProductCacheResponse.
QCoro::Task<BaseResponse> ProductsApiClient::getProductsCache() {
    return get<BaseResponse>(QStringLiteral("/v2/product-search/cache"));
}

QCoro::Task<ProductCreateResponse> ProductsApiClient::createProduct(CreateProductRequest request, QString channel) {
    return post<ProductCreateResponse>(QStringLiteral("/v2/product"), channelQuery(channel), std::move(request));
}

// Sends no response channel, unlike the create calls, so the caller gets a BaseResponse and not
// the changed product. The id goes through segment before it joins the path.
QCoro::Task<BaseResponse> ProductsApiClient::updateProduct(QString productId, UpdateProductRequest request) {
    QByteArray bytes = co_await encode(std::move(request), DecodeOn::worker);
    HttpResponse response =
        co_await call("PUT", QStringLiteral("/v2/product/") + segment(productId), {}, std::move(bytes));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<AdditionalBarcodeResponse> ProductsApiClient::addAdditionalBarcode(AddAdditionalBarcodeRequest request,
                                                                               QString channel) {
    return post<AdditionalBarcodeResponse>(QStringLiteral("/v2/product/additional-barcode"), channelQuery(channel),
                                           std::move(request));
}

// Brands and suppliers share their request and answer types, so only the path tells the two calls
// apart; the compiler will not notice a mix-up.
QCoro::Task<CreateOptionResponse> ProductsApiClient::createBrand(CreateOptionRequest request, QString channel) {
    return post<CreateOptionResponse>(QStringLiteral("/v2/brand"), channelQuery(channel), std::move(request));
}

QCoro::Task<CreateOptionResponse> ProductsApiClient::createSupplier(CreateOptionRequest request, QString channel) {
    // Suppliers are created under v1 but listed under v2, so neither path can be derived from the
    // other.
    return post<CreateOptionResponse>(QStringLiteral("/v1/supplier"), channelQuery(channel), std::move(request));
}

QCoro::Task<CreateCharacteristicResponse> ProductsApiClient::createProductCharacteristic(
    CreateCharacteristicRequest request, QString channel) {
    return post<CreateCharacteristicResponse>(QStringLiteral("/v2/product-characteristic"), channelQuery(channel),
                                              std::move(request));
}

QCoro::Task<BrandsResponse> ProductsApiClient::getBrands() {
    // A single request with a fixed limit; no second page is asked for. The explicit qint64
    // matters because text is also called with bool in this file.
    return get<BrandsResponse>(QStringLiteral("/v2/brand"), {{QStringLiteral("limit"), text(qint64{3000})}});
}

// Always asks for page 1 with up to 1000 rows; a longer list is narrowed through the search text,
// which may be null.
QCoro::Task<SuppliersResponse> ProductsApiClient::getSuppliers(std::optional<QString> search) {
    QueryParams query{{QStringLiteral("page"), text(qint64{1})},
                      {QStringLiteral("limit"), text(qint64{1000})},
                      {QStringLiteral("search"), std::move(search)}};
    return get<SuppliersResponse>(QStringLiteral("/v2/supplier"), std::move(query));
}

// The order is limit, company, page, whereas getCategoryList takes the company first. In both,
// limit comes before page, the reverse of getProducts; as both are qint64, swapping them still
// compiles.
QCoro::Task<CategoriesResponse> ProductsApiClient::getCategoryTree(qint64 limit, QString companyId, qint64 page) {
    QueryParams query{{QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("company_id"), std::move(companyId)},
                      {QStringLiteral("page"), text(page)}};
    return get<CategoriesResponse>(QStringLiteral("/v2/category"), std::move(query));
}

QCoro::Task<CategoriesResponse> ProductsApiClient::getCategoryList(QString companyId, qint64 limit, qint64 page) {
    // Unlike the tree call, this one always sends has_products as true.
    QueryParams query{{QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("has_products"), text(true)},
                      {QStringLiteral("company_id"), std::move(companyId)},
                      {QStringLiteral("page"), text(page)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v2/category-list"), std::move(query));
    const PageRows rows{{"categories"}, limit};
    auto decoding = decodePage<CategoriesResponse>(std::move(response), rows);
    CategoriesResponse out = co_await std::move(decoding);
    co_return out;
}

QCoro::Task<MeasurementUnitsResponse> ProductsApiClient::getMeasurementUnits() {
    return get<MeasurementUnitsResponse>(QStringLiteral("/v2/measurement-unit"));
}

QCoro::Task<ProductCharacteristicsResponse> ProductsApiClient::getProductCharacteristics(
    std::optional<bool> showVisibleWhenDeleted) {
    QueryParams query{{QStringLiteral("limit"), text(qint64{1000})}};
    // Added only when the caller chose a value, so unset, false and true give three different
    // queries.
    if (showVisibleWhenDeleted) query.emplace_back(QStringLiteral("show_visible_when_deleted"), text(*showVisibleWhenDeleted));
    return get<ProductCharacteristicsResponse>(QStringLiteral("/v2/product-characteristic"), std::move(query));
}

QCoro::Task<ProductCustomFieldValuesResponse> ProductsApiClient::getProductCustomFieldValues(QString customFieldId,
                                                                                            qint64 limit) {
    QueryParams query{{QStringLiteral("custom_field_id"), std::move(customFieldId)},
                      {QStringLiteral("limit"), text(limit)}};
    return get<ProductCustomFieldValuesResponse>(QStringLiteral("/v2/product-custom-field-value"), std::move(query));
}

QCoro::Task<ProductSettingResponse> ProductsApiClient::getProductSetting() {
    return get<ProductSettingResponse>(QStringLiteral("/v2/product-setting"));
}

QCoro::Task<Gs1ProductsResponse> ProductsApiClient::getGs1Products(QString barcode, qint64 limit) {
    QueryParams query{{QStringLiteral("barcode_exact_match"), std::move(barcode)},
                      {QStringLiteral("limit"), text(limit)}};
    return get<Gs1ProductsResponse>(QStringLiteral("/v2/gs1-product"), std::move(query));
}

// The count is the number of codes asked for, passed on without a range check.
QCoro::Task<PluCodesResponse> ProductsApiClient::generatePluCodes(qint64 count) {
    return get<PluCodesResponse>(QStringLiteral("/v2/plu-codes/generate"), {{QStringLiteral("count"), text(count)}});
}

}  // namespace marvo
