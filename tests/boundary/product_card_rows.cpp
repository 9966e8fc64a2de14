// The product card's requests: a card created online and a barcode linked to a card.

#include "boundary/lost_answer_row.h"
#include "features/product_card/presentation/create/create_product_bloc.h"
#include "features/product_card/presentation/link/link_barcode_bloc.h"
#include "product_card/card_back_office.h"

namespace marvo::test {
namespace product_card_rows {

using namespace product_card;
using card_back_office::createPath;
using card_back_office::linkPath;

std::shared_ptr<ProductCardRepository> borrowed(ProductCardRepositoryImpl& repo) {
    return std::shared_ptr<ProductCardRepository>(&repo, [](ProductCardRepository*) {});
}

FieldNumber number(double value) { return FieldNumber{FieldNumber::Reading::number, value}; }

// The create sheet's controller over the card repository, a real database file and the fake back
// office's catalogue, which makes a card of every creation it receives.
struct CreationWorld {
    CardFixture f;
    std::shared_ptr<CreateProductBloc> bloc;
    Subscription effects;
    QString told;

    CreationWorld() {
        card_back_office::serveCatalogue(f.api.server);
        bloc = std::make_shared<CreateProductBloc>(borrowed(*f.repo), QStringLiteral("S1"));
        effects = bloc->listenEffects([this](const CreateProductEffect& e) {
            if (const auto* made = std::get_if<ProductCreatedEffect>(&e))
                told = QStringLiteral("created ") + made->product.id.value_or(QString());
            if (const auto* refused = std::get_if<ProductRefusedEffect>(&e))
                told = QStringLiteral("refused: ") + refused->message;
            if (std::holds_alternative<DuplicateBarcodeEffect>(e)) told = QStringLiteral("barcode taken");
        });
    }
    // The sheet opened on the barcode, then Create with the card the form holds.
    void press() {
        const CreateProductEntity card = aCard();
        bloc->add(CreateProductStarted{card.barcode});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == CreateProductStatus::ready; }));
        CreateProductSubmitted form;
        form.name = card.name;
        form.barcode = card.barcode;
        form.sku = card.sku;
        form.unitId = card.measurementUnitId;
        form.supplyPrice = number(card.supplyPrice);
        form.retailPrice = number(card.retailPrice);
        form.quantity = number(card.quantity);
        bloc->add(form);
        ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    }
    [[nodiscard]] QString shown() {
        return told + QStringLiteral(" / cards stored ") + QString::number(f.count(QStringLiteral("SELECT COUNT(*) FROM products")));
    }
};

// The link sheet's controller over the card repository, card p-1 stored here and on the back
// office, which adds every barcode it receives to the card.
struct LinkWorld {
    CardFixture f;
    card_back_office::LinkingBackOffice office{f.api.server};
    std::shared_ptr<LinkBarcodeBloc> bloc;
    Subscription effects;
    QString told;

    LinkWorld() {
        EXPECT_TRUE(runSync(f.t.db->dao<ProductDao>().addUpdate(card_back_office::storedCard(QStringLiteral("p-1"), {}))));
        bloc = std::make_shared<LinkBarcodeBloc>(
            borrowed(*f.repo), [](QString, QString) -> QCoro::Task<std::vector<SaleProductEntity>> { co_return {}; },
            QStringLiteral("S1"));
        effects = bloc->listenEffects([this](const LinkBarcodeEffect& e) {
            if (const auto* linked = std::get_if<BarcodeLinkedEffect>(&e))
                told = QStringLiteral("linked to ") + linked->product.id.value_or(QString());
            if (std::holds_alternative<BarcodeLinkFailedEffect>(e)) told = QStringLiteral("link failed");
        });
    }
    // Barcode 478 given to card p-1, as picked in the sheet.
    void press() {
        SaleProductEntity picked;
        picked.id = QStringLiteral("p-1");
        picked.name = QStringLiteral("Card p-1");
        bloc->add(LinkBarcodeLinkRequested{picked, QStringLiteral("478")});
        ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    }
    [[nodiscard]] QString shown() {
        QStringList kept;
        if (const auto card = f.stored(QStringLiteral("p-1")))
            for (const auto& code : card->additionalBarcodes()) kept << code;
        return told + QStringLiteral(" / p-1 keeps ") + kept.join(u',');
    }
};

}  // namespace product_card_rows

std::vector<LostAnswerRow> productCardRows() {
    using product_card_rows::CreationWorld;
    using product_card_rows::LinkWorld;
    return {
        // The card the lost creation made is found by its barcode and adopted: one card.
        lostAnswerRow<CreationWorld>(
            "productCardCreation", [](CreationWorld& w) { w.f.api.server.dropAnswerNext(product_card_rows::createPath); },
            [](CreationWorld& w) { w.press(); }, [](CreationWorld& w) { return w.f.api.server.hits(product_card_rows::createPath); },
            [](CreationWorld& w) { return w.shown(); }, QStringLiteral("created srv-1 / cards stored 1")),
        // The card is looked at for the barcode before anything goes out again: one link.
        lostAnswerRow<LinkWorld>(
            "barcodeLink", [](LinkWorld& w) { w.f.api.server.dropAnswerNext(product_card_rows::linkPath); },
            [](LinkWorld& w) { w.press(); }, [](LinkWorld& w) { return static_cast<int>(w.office.linked.size()); },
            [](LinkWorld& w) { return w.shown(); }, QStringLiteral("linked to p-1 / p-1 keeps 478")),
    };
}

}  // namespace marvo::test
