#pragma once

// The back office's catalogue as the card tests serve it: the cards its creations made and the
// barcodes linked to its card p-1, also those whose answer never reached the till, as the product
// search finds them.

#include <algorithm>
#include <string>
#include <vector>

#include "product_card_fixture.h"

namespace marvo::test::card_back_office {

inline const QString createPath = QStringLiteral("/v2/product");
inline const QString searchPath = QStringLiteral("/v2/product-search");
inline const QString linkPath = QStringLiteral("/v2/product/additional-barcode");

// Every creation it received is a card ("srv-1", ...); the product search lists them all.
inline void serveCatalogue(FakeBackOffice& server) {
    server.route("POST", createPath, [&server](const SeenRequest&) {
        return FakeReply::json({{"id", "srv-" + std::to_string(server.hits(createPath))}});
    });
    server.route("GET", searchPath, [&server](const SeenRequest&) {
        Json list = Json::array();
        int n = 0;
        for (const auto& r : server.requests(createPath)) {
            const Json body = r.json();
            list.push_back({{"id", "srv-" + std::to_string(++n)}, {"name", body["name"]}, {"sku", body["sku"]}, {"barcode", body["barcode"]}});
        }
        return FakeReply::json({{"products", list}, {"count", list.size()}});
    });
}

// A link it receives is added to card p-1; the product search finds the card by any of its barcodes.
struct LinkingBackOffice {
    std::vector<std::string> linked;
    explicit LinkingBackOffice(FakeBackOffice& server) {
        server.route("POST", linkPath, [this](const SeenRequest& r) {
            linked.push_back(r.json().value("barcode", std::string()));
            return FakeReply::json({{"message", "ok"}});
        });
        server.route("GET", searchPath, [this](const SeenRequest& r) {
            const std::string search = r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).toStdString();
            Json extra = Json::array();
            for (const auto& b : linked) extra.push_back({{"barcode", b}, {"deleted_at", 0}});
            const bool holds = search == "main-p-1" || std::find(linked.begin(), linked.end(), search) != linked.end();
            Json list = Json::array();
            if (holds) list.push_back({{"id", "p-1"}, {"name", "Card p-1"}, {"barcode", "main-p-1"}, {"additional_barcodes", extra}});
            return FakeReply::json({{"products", list}, {"count", list.size()}});
        });
    }
};

// A card of company C1 as the local store keeps it, with its main barcode "main-<id>".
inline ProductSnapshot storedCard(const QString& id, std::vector<QString> additional) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Card ") + id;
    row.barcode = QStringLiteral("main-") + id;
    row.companyId = QStringLiteral("C1");
    std::vector<ProductBarcodeTableData> barcodes;
    for (const auto& b : additional) barcodes.push_back({id, b, b.toLower()});
    return ProductSnapshot(row, barcodes);
}

}  // namespace marvo::test::card_back_office
