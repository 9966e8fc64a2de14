#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/product_import/domain/product_import_repository.h"

namespace marvo {

// The permission every goods-receipt screen and its controllers require.
inline constexpr const char* productImportPermissionSlug = "catalog-operations";

enum class ProductImportListAccess { checking, allowed, denied };

struct ProductImportListState {
    bool isLoading = true;  // a first page, or the first after a new filter, is awaited
    bool isCreating = false;
    std::vector<ProductImportSummaryEntity> imports;
    QString search;  // as typed
    int page = 1;
    int limit = 10;
    qint64 totalCount = 0;
    std::vector<ShopEntity> shops;
    QString tillShopId;  // the user's current shop, proposed for a new document
    ProductImportListFilterEntity filter;
    ProductImportListAccess access = ProductImportListAccess::checking;

    [[nodiscard]] int pageCount() const { return limit > 0 && totalCount > 0 ? int((totalCount + limit - 1) / limit) : 1; }
    // The ids of the shops whose name holds the trimmed, lower-cased search.
    [[nodiscard]] QSet<QString> shopsMatching() const;
    // The shop's name, else its id (also for a shop no longer listed).
    [[nodiscard]] QString shopName(const QString& shopId) const;
    bool operator==(const ProductImportListState& other) const;
};

// One-shot: a failure's message key, and a document to open (one just created, or one tapped).
struct ProductImportListFailure {
    QString key;
};
struct ProductImportListOpen {
    ProductImportEntity document;
};
using ProductImportListEffect = std::variant<ProductImportListFailure, ProductImportListOpen>;

struct ProductImportListStarted {};
struct ProductImportListSearchChanged {
    QString search;
};
struct ProductImportListFilterApplied {
    ProductImportListFilterEntity filter;
};
struct ProductImportListPageChanged {
    int page = 1;
};
struct ProductImportListLimitChanged {
    int limit = 10;
};
struct ProductImportListCreateDraftRequested {
    QString name;
    QString shopId;
};
struct ProductImportListDeleteDraftRequested {
    QString id;
};
struct ProductImportListOpenRequested {
    ProductImportEntity document;
};

// The goods-receipt list: one page of the company's documents by search and filter, kept current
// by the store's change streams (a document created, edited, accepted or deleted anywhere shows
// up without a refresh), with creation and deletion of drafts. Requires "catalog-operations".
class ProductImportListBloc : public Bloc<ProductImportListState, ProductImportListEffect> {
public:
    explicit ProductImportListBloc(std::shared_ptr<ProductImportRepository> repository);
    ~ProductImportListBloc() override;
    void close() override;

    // Internal events, from the subscriptions.
    struct Loaded {
        ProductImportPageEntity page;
    };
    struct ShopsLoaded {
        std::vector<ShopEntity> shops;
    };
    struct TillShopLoaded {
        QString shopId;
    };
    struct StreamFailed {
        std::exception_ptr error;
        QString key;
    };

private:
    QCoro::Task<> _onStarted(Emit emit);
    QCoro::Task<> _onCreate(ProductImportListCreateDraftRequested e, Emit emit);
    QCoro::Task<> _onDelete(ProductImportListDeleteDraftRequested e, Emit emit);
    void _onLoaded(const ProductImportPageEntity& page, Emit& emit);
    void _watchImports(const ProductImportListState& state);
    [[nodiscard]] bool _allowed(Emit& emit) const;

    std::shared_ptr<ProductImportRepository> _repository;
    Stream<ProductImportPageEntity> _pageStream;  // kept: a subscription alone does not hold its stream
    Subscription _pageSubscription;
    Stream<std::vector<ShopEntity>> _shopsStream;
    Subscription _shopsSubscription;
    Stream<QString> _tillStream;
    Subscription _tillSubscription;
};

}  // namespace marvo
