#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo::product_card {

class ProductCardRepository;

enum class LinkStatus { initial, inProgress, success, failure };

struct LinkBarcodeState {
    bool loading = false;
    bool searchFailed = false;
    QString query;  // trimmed; the results belong to it
    std::vector<SaleProductEntity> results;
    LinkStatus linkStatus = LinkStatus::initial;
    bool operator==(const LinkBarcodeState&) const = default;
};

// The barcode is on the card: the sheet closes with it.
struct BarcodeLinkedEffect {
    SaleProductEntity product;
};
struct BarcodeLinkFailedEffect {};
struct LinkSearchFailedEffect {};
using LinkBarcodeEffect = std::variant<BarcodeLinkedEffect, BarcodeLinkFailedEffect, LinkSearchFailedEffect>;

struct LinkBarcodeQueryChanged {
    QString query;
};
struct LinkBarcodeLinkRequested {
    SaleProductEntity product;
    QString barcode;
};

// Finds cards for the link sheet (the sale's search index: query, shop) in the index's order.
using LinkProductSearch = std::function<QCoro::Task<std::vector<SaleProductEntity>>(QString query, QString shopId)>;

// The link sheet's controller: a search runs only once the query has rested for `quiet` (a
// newer query supersedes it), and the link is made on the server, then on the local card.
class LinkBarcodeBloc : public Bloc<LinkBarcodeState, LinkBarcodeEffect> {
public:
    static constexpr std::chrono::milliseconds quiet{350};
    LinkBarcodeBloc(std::shared_ptr<ProductCardRepository> repository, LinkProductSearch search, QString shopId,
                    QSet<QString> excludedProductTypeIds = {});

private:
    QCoro::Task<> onQueryChanged(LinkBarcodeQueryChanged event, Emit emit);
    QCoro::Task<std::vector<SaleProductEntity>> searchOnceRested(QString query, Emit emit);
    QCoro::Task<> onLinkRequested(LinkBarcodeLinkRequested event, Emit emit);

    std::shared_ptr<ProductCardRepository> _repository;
    LinkProductSearch _search;
    QString _shopId;
    QSet<QString> _excluded;
};

}  // namespace marvo::product_card
