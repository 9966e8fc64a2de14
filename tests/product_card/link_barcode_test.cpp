/*
 * Checks how a scanned barcode gets linked to an existing product, from the search up to the whole
 * sale page. The first tests take the parts alone: highlighting of search words, then the bloc
 * with a counting search under virtual time, then the bloc over a repository that talks to a fake
 * server. The later ones use LinkingSale, which joins a real sale screen, a local product and the
 * fake back office. There a scan opens the dialog, the dialog opens the sheet, and the linked card
 * returns to the cart.
 */
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "../sale_screen/sale_screen_fixture.h"
#include "core/async/detached.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/product_card/presentation/link/link_barcode_sheet.h"
#include "features/product_card/presentation/link/search_highlight.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "product_card_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/virtual_time.h"

namespace marvo::test::link_barcode_test {
namespace {

using namespace product_card;
using namespace std::chrono_literals;

QString s(const char* text) { return QString::fromUtf8(text); }

void press(QWidget* w) {
    // A failed ASSERT leaves just this helper: the calling test records the failure and runs on
    // without the click.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Without a type the product keeps its default productTypeId, so a type filter has nothing to
// match.
SaleProductEntity found(const char* id, const char* name, const char* type = nullptr) {
    SaleProductEntity p;
    p.id = s(id);
    p.name = s(name);
    if (type) p.productTypeId = s(type);
    return p;
}

// Records the text of each search it is asked for and answers with a fixed list. The function from
// fn() points back to this object, so the object must be alive whenever that function is called.
struct CountingSearch {
    std::vector<QString> queries;
    std::vector<SaleProductEntity> answer;
    LinkProductSearch fn() {
        return [this](QString query, QString) -> QCoro::Task<std::vector<SaleProductEntity>> {
            queries.push_back(query);
            co_return answer;
        };
    }
};

TEST(LinkBarcodeHighlight, theSearchedWordsStandOutInTheNamesOwnLetters) {
    using P = HighlightPiece;
    struct Case {
        const char* text;
        const char* query;
        std::vector<HighlightPiece> pieces;
    };
    // Matches ignore case but the pieces keep the spelling of the name: "TEA  black" marks "Black"
    // and "tea". Overlapping matches become one piece, so "tea teapot" marks "Teapot" whole
    // instead of splitting it after "Tea". Joined together the pieces give the full text, and an
    // empty name still gives one empty piece.
    const Case cases[] = {
        {"Green tea", "", {P{s("Green tea"), false}}},
        {"Green Tea green", "green", {P{s("Green"), true}, P{s(" Tea "), false}, P{s("green"), true}}},
        {"Teapot", "tea teapot", {P{s("Teapot"), true}}},
        {"Black tea", "TEA  black", {P{s("Black"), true}, P{s(" "), false}, P{s("tea"), true}}},
        {"", "tea", {P{QString(), false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(highlightPieces(s(c.text), s(c.query)), c.pieces) << c.text << " / " << c.query;
    // The pieces are turned into HTML for a label, so characters of the name itself have to be
    // escaped on the way.
    EXPECT_EQ(highlightedHtml({P{s("<b>"), false}}), s("&lt;b&gt;")) << "a name is text, never markup";
}

TEST(LinkBarcodeSearch, threeKeystrokesWithinTheQuietTimeRunOneSearchForTheLastText) {
    VirtualTime time;
    CountingSearch search;
    search.answer = {found("p-1", "Tea"), found("svc", "Delivery", serviceProductTypeId), found("kit", "Gift set", kitProductTypeId)};
    // The last argument lists the product types to leave out; of the three answers just "Tea" has
    // neither type.
    LinkBarcodeBloc bloc(nullptr, search.fn(), s("S1"), {s(serviceProductTypeId), s(kitProductTypeId)});
    for (const char* typed : {"t", "te", "tea "}) {
        bloc.add(LinkBarcodeQueryChanged{s(typed)});
        time.advance(100ms);
    }
    // At this point 300 ms have passed since "t" but 100 ms since "tea ", and no search has run,
    // because a new keystroke starts the wait again. Loading already shows during the wait.
    EXPECT_TRUE(bloc.state().loading);
    EXPECT_TRUE(search.queries.empty());
    // This makes the last keystroke 450 ms old, past the quiet time. The one search gets "tea",
    // without the trailing blank that was typed.
    time.advance(350ms);
    waitUntil([&] { return !bloc.state().loading; }, 2000);
    EXPECT_EQ(search.queries, std::vector<QString>{s("tea")});
    ASSERT_EQ(bloc.state().results.size(), 1u) << "services and kits are not offered";
    EXPECT_EQ(bloc.state().query, s("tea"));

    // A query of blanks is the empty query: no search.
    bloc.add(LinkBarcodeQueryChanged{s("   ")});
    time.advance(1000ms);
    // The count is still the one search from before, and the old results are gone although nothing
    // was searched.
    EXPECT_EQ(search.queries.size(), 1u);
    EXPECT_TRUE(bloc.state().results.empty());
}

TEST(LinkBarcodeSearch, aClosedControllerSearchesAndEmitsNothing) {
    VirtualTime time;
    CountingSearch search;
    LinkBarcodeBloc bloc(nullptr, search.fn(), s("S1"));
    int emitted = 0;
    auto sub = bloc.stream().listen([&](const LinkBarcodeState&) { ++emitted; });
    bloc.add(LinkBarcodeQueryChanged{s("tea")});
    time.flush();
    // Taken after the flush, so that states emitted for the query itself are not counted against
    // the closed bloc.
    const int before = emitted;
    // Closing while the quiet time is still running must also drop the search that was waiting for
    // it.
    bloc.close();
    time.advance(1000ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(search.queries.empty());
    EXPECT_EQ(emitted, before);
}

// The server took the link but the card is not in the local store yet: the link is made, and the
// card the cashier picked goes on.
TEST(LinkBarcodeLink, aLinkTheServerTookIsReportedAsMadeEvenWithoutTheLocalCard) {
    CardFixture f;
    f.api.server.json("POST", QStringLiteral("/v2/product/additional-barcode"), {{"message", "ok"}});
    // The fixture keeps ownership of the repository; the empty deleter stops this shared pointer
    // from deleting it a second time.
    auto repo = std::shared_ptr<ProductCardRepository>(f.repo.get(), [](ProductCardRepository*) {});
    LinkBarcodeBloc bloc(repo, CountingSearch{}.fn(), s("S1"));
    std::optional<SaleProductEntity> linked;
    bool failed = false;
    auto sub = bloc.listenEffects([&](const LinkBarcodeEffect& e) {
        if (const auto* l = std::get_if<BarcodeLinkedEffect>(&e)) linked = l->product;
        failed = failed || std::holds_alternative<BarcodeLinkFailedEffect>(e);
    });
    bloc.add(LinkBarcodeLinkRequested{found("p-9", "Tea"), s("478")});
    // Waiting for either outcome ends the test quickly on a failure instead of running out the
    // five seconds.
    ASSERT_TRUE(waitUntil([&] { return linked.has_value() || failed; }, 5000));
    EXPECT_FALSE(failed);
    EXPECT_EQ(linked->id, s("p-9"));
    EXPECT_EQ(bloc.state().linkStatus, LinkStatus::success);

    // The same path now answers with an error body, which must end as the failure effect and the
    // failure status.
    f.api.server.json("POST", QStringLiteral("/v2/product/additional-barcode"), {{"error", {{"code", "1"}, {"message", "no"}}}});
    linked.reset();
    bloc.add(LinkBarcodeLinkRequested{found("p-9", "Tea"), s("479")});
    ASSERT_TRUE(waitUntil([&] { return failed; }, 5000));
    EXPECT_EQ(bloc.state().linkStatus, LinkStatus::failure);
}

// The unknown-barcode dialog of the sale page, the link sheet over the sale's own search, the fake
// back office: the linked card lands in the cart and keeps the barcode locally.
struct LinkingSale {
    BackOfficeApi api;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<ProductsApiClient> products;
    CardSession session;
    FakeClock clock;
    std::unique_ptr<OutboundIntentService> intents;
    std::unique_ptr<ProductCardRepositoryImpl> repo;
    std::unique_ptr<SaleScreen> sale;

    explicit LinkingSale(const QString& locale = s("en")) {
        HttpClientOptions options;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        products = std::make_unique<ProductsApiClient>(*http, api.urls.baseUrlFor());
        api.server.json("POST", QStringLiteral("/v2/product/additional-barcode"), {{"message", "ok"}});
        NewSalePage::Options pageOptions;
        // These callbacks are handed over before sale and repo exist. They reach both through this
        // when the cashier acts, by which time the constructor has filled them in.
        pageOptions.productCards.link = [this](QWidget* context, QString barcode, QString shopId) {
            auto lookup = std::make_shared<SaleProductLookup>(*sale->f.t.db, *sale->f.storage);
            auto search = [lookup](QString query, QString shop) -> QCoro::Task<std::vector<SaleProductEntity>> {
                auto page = lookup->searchProductsOrThrow(1, query, 30, shop, true);
                co_return (co_await std::move(page)).products;
            };
            // LinkingSale stays the owner of repo, hence the deleter that does nothing.
            auto bloc = std::make_shared<LinkBarcodeBloc>(std::shared_ptr<ProductCardRepository>(repo.get(), [](auto*) {}), search, shopId);
            return showLinkBarcodeSheet(context, bloc, barcode, s("UZS"));
        };
        // The registry names the code.
        pageOptions.productCards.registryName = [](QString) -> QCoro::Task<std::optional<QString>> {
            // Differs from the name of the local product, so a dialog showing this text must have
            // it from the registry.
            co_return QStringLiteral("Green tea Ahmad 100 g");
        };
        // A create sheet too, so that the dialog offers both ways out.
        pageOptions.productCards.create = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<SaleProductEntity>> {
            co_return std::nullopt;
        };
        sale = std::make_unique<SaleScreen>(std::move(pageOptions), locale);
        // The intents and the repository work on the database of the sale screen, so the screen
        // has to be built first. A linked barcode is thereby stored where the sale page looks.
        intents = std::make_unique<OutboundIntentService>(*sale->f.t.db, session,
                                                          OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(); }));
        repo = std::make_unique<ProductCardRepositoryImpl>(
            ProductCardRepositoryImpl::Parts{*products, nullptr, *sale->f.t.db, *intents, *sale->f.storage, {}, {}});
        auto tea = saleProduct(s("TEA1"), 15000, 12);
        // The row is a copy, renamed so that the searches for "green" and "tea" find it; stocks
        // and prices are taken over from the original product.
        auto row = tea.product();
        row.name = s("Green tea 100 g");
        row.sku = s("TEA-1");
        sale->f.addProduct(ProductSnapshot(row, {}, tea.shopStocks(), tea.shopPrices()));
        sale->references->quickCreate = true;
        std::map<QString, PermissionEntity> granted{{s("product-edit"), active()}, {s("product-create"), active()}};
        sale->tell(granted, TillSwitches{.gs1Enabled = true, .multipleBarcodesEnabled = true});
        sale->settle();
    }
    // Scans the code, takes the link button of the dialog and returns the sheet. The result is
    // null if the dialog or the sheet did not appear in time, so callers check it first.
    LinkBarcodeSheet* openSheet(const QString& code) {
        sale->scanKeys(code);
        UnknownBarcodeDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = sale->dialogContent<UnknownBarcodeDialog>()) != nullptr; });
        if (!dialog) return nullptr;
        press(dialog->linkButton());
        LinkBarcodeSheet* sheet = nullptr;
        waitUntil([&] { return (sheet = sale->sheetContent<LinkBarcodeSheet>()) != nullptr; });
        // The panel must have reached its final place, or later clicks and pictures would catch it
        // while it moves.
        waitUntil([&] {
            auto* modal = sale->window->findChild<ModalSheet*>();
            return modal && modal->panel()->geometry() == modal->panelTarget();
        });
        return sheet;
    }
    // Types key by key as a cashier would and waits in real time, which covers both the quiet time
    // and the database search.
    void search(LinkBarcodeSheet* sheet, const QString& text) {
        sheet->searchField()->lineEdit()->setFocus();
        QTest::keyClicks(sheet->searchField()->lineEdit(), text);
        waitUntil([&] { return !sheet->tiles().empty(); }, 5000);
    }
};

TEST(LinkBarcodeFlow, aBarcodeLinkedFromTheSalePageLandsInTheCartAndOnTheLocalCard) {
    LinkingSale w;
    const QString code = s("4780000000099");
    auto* sheet = w.openSheet(code);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->linkButton()->params().isDisabled) << "nothing picked yet";
    w.search(sheet, s("green"));
    ASSERT_EQ(sheet->tiles().size(), 1u);
    auto* name = sheet->tiles().front()->findChild<QLabel*>(s("linkBarcodeTileName"));
    ASSERT_NE(name, nullptr);
    // The matched word is marked by a background colour in the label's rich text.
    EXPECT_TRUE(name->text().contains(s("background-color"))) << name->text().toStdString();
    press(sheet->tiles().front());
    EXPECT_EQ(sheet->selectedId(), s("TEA1"));
    press(sheet->linkButton());
    // The quantity turns 1 when the linked card has come back through the sheet to the sale page,
    // so this one wait covers the whole chain.
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("TEA1")) == 1; }, 10000));
    w.sale->settle();
    EXPECT_EQ(w.api.server.hits(QStringLiteral("/v2/product/additional-barcode")), 1);
    // Read back from the database, not from the screen: the scanned code must be the one
    // additional barcode of the card.
    const auto card = runSync(w.sale->f.t.db->dao<ProductDao>().get(s("TEA1")));
    EXPECT_EQ(card->additionalBarcodes(), std::vector<QString>{code});
    EXPECT_TRUE(w.sale->flashed(l10n("BARCODE_LINKED")));
}

TEST(LinkBarcodeScreens, theDialogAndTheSheetAreReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // The style sheet belongs to the whole application. A destructor clears it even when an ASSERT
    // leaves the test early, so other tests do not inherit it.
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            // A new sale for each of the four passes keeps a barcode linked or a dialog left open
            // in one from reaching the next.
            LinkingSale w(s(locale));
            w.sale->window->resize(size);
            auto* sheet = w.openSheet(s("4780000000099"));
            ASSERT_NE(sheet, nullptr);
            w.search(sheet, s("tea"));
            press(sheet->tiles().front());
            // The sheet lies over the sale page on purpose; its own texts are still checked.
            ReadableOptions over;
            over.mayCover = {w.sale->window->findChild<ModalSheet*>()};
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("link_barcode_sheet_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
            // Back to the dialog, which is shot too, and closed: the flow ends.
            press(sheet->backButton());
            UnknownBarcodeDialog* dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (dialog = w.sale->dialogContent<UnknownBarcodeDialog>()) != nullptr; }));
            // The dialog looks the name up again or may still be doing so; the name is compared
            // once that has ended.
            ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && !dialog->lookingUp(); }));
            EXPECT_EQ(dialog->productName(), s("Green tea Ahmad 100 g"));
            expectReadableAt(*w.sale->window, size, ReadableOptions{{dialog->window()}});
            // Locale and size are part of the file name, so the four passes do not overwrite each
            // other's pictures.
            saveScreen(*dialog->window(), QStringLiteral("unknown_barcode_dialog_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
            press(dialog->closeButton());
            w.sale->settle();
        }
    }
}

}  // namespace
}  // namespace marvo::test::link_barcode_test
