#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QScrollArea>
#include <QTest>

#include "../outbound_deliveries/delivery_fixture.h"
#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "features/product_card/presentation/card_number_field.h"
#include "features/product_card/presentation/card_refusal_text.h"
#include "features/product_card/presentation/create/category_box.h"
#include "features/product_card/presentation/create/description_editor.h"
#include <QTextEdit>
#include "features/product_card/presentation/create/product_characteristics_part.h"
#include "features/product_card/presentation/create/product_custom_field_select.h"
#include "features/product_card/presentation/create/product_free_price_card.h"
#include "features/product_card/presentation/product_form_frame.h"
#include "features/product_card/presentation/edit/edit_product_page.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "product_card_fixture.h"
#include "support/number_field_cases.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo::test::edit_product_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// What a number field says of a text that is no number.
QString digitsOnly() { return l10n("NUMBER_NOT_A_NUMBER"); }

void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QCoro::Task<> openEdit(QWidget* window, std::shared_ptr<EditProductBloc> bloc, std::shared_ptr<std::optional<std::optional<EditProductOutcome>>> out) {
    auto shown = showEditProductFlow(window, std::move(bloc));
    *out = co_await std::move(shown);
}

// A refused offline card (total 10, active 7) opened for correction over a real database.
struct EditWindow {
    CardFixture f;
    QString id;
    std::shared_ptr<EditProductBloc> bloc;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    EditProductPage* page = nullptr;
    std::shared_ptr<std::optional<std::optional<EditProductOutcome>>> outcome =
        std::make_shared<std::optional<std::optional<EditProductOutcome>>>();

    explicit EditWindow(bool mayEdit = true, bool withUnsentSale = false, QSize size = smallWindow,
                        const std::function<void(CardFixture&)>& seed = {}, bool freePrice = false,
                        const std::function<void(CardFixture&, const QString&)>& beforeOpening = {}) {
        if (seed) seed(f);
        CreateProductEntity card = aCard();
        card.freePrice = freePrice;
        id = runSync(f.repo->createProduct(card, s("S1"), true, {}, false)).product.id.value_or(QString());
        f.park(id);
        const auto made = *f.stored(id);
        ProductShopStockTableData row;
        row.productId = id;
        row.shopId = s("S1");
        row.totalMeasurementValue = 10;
        row.totalActiveMeasurementValue = 7;
        runSync(f.t.db->dao<ProductDao>().addUpdate(made.withShopStocks({row})));
        if (withUnsentSale) {
            OrderSnapshot sale = aSale(s("o-1"), {saleLine(id)});
            sale.companyId = s("C1");
            runSync(f.intents.completeOrder(s("C1"), sale));
        }
        if (beforeOpening) beforeOpening(f, id);
        bloc = std::make_shared<EditProductBloc>(std::shared_ptr<ProductCardRepository>(f.repo.get(), [](auto*) {}), id, mayEdit);
        window->resize(size);
        window->show();
        startDetached(openEdit(window.get(), bloc, outcome), s("test: edit"));
        // The page has no meta-object of its own: found by its dynamic type.
        EXPECT_TRUE(waitUntil([&] {
            for (auto* widget : window->findChildren<QWidget*>())
                if ((page = dynamic_cast<EditProductPage*>(widget))) return true;
            return false;
        }, 20000));
        // A busy machine can take seconds to read the card and slide the sheet in.
        EXPECT_TRUE(waitUntil([&] {
            auto* sheet = window->findChild<ModalSheet*>();
            return sheet && sheet->panel()->geometry() == sheet->panelTarget() && bloc->state().status == EditProductStatus::ready;
        }, 20000));
    }
    ~EditWindow() {
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        waitUntil([&] { return outcome->has_value(); });
    }
    bool flashed(const QString& text) const {
        for (auto* bar : window->findChildren<AppFlashBar*>())
            if (bar->message() == text) return true;
        return false;
    }
};

TEST(EditProductPage, aCorrectedCardIsStoredAndItsCreationGoesBackInLine) {
    EditWindow w;
    EXPECT_EQ(w.page->quantityField()->lineEdit()->text(), s("7"));
    EXPECT_TRUE(w.page->soldLabel()->text().contains(s("3")));
    EXPECT_EQ(w.page->characteristics()->description()->textEdit()->toPlainText(), s("Loose leaf"))
        << "the stored description is shown as formatted text, not as its markup";
    w.page->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(w.page->nameField()->lineEdit(), s("Black tea"));
    w.page->quantityField()->lineEdit()->selectAll();
    QTest::keyClicks(w.page->quantityField()->lineEdit(), s("12"));
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    EXPECT_EQ(**w.outcome, EditProductOutcome::saved);
    const auto stored = *w.f.stored(w.id);
    EXPECT_EQ(stored.product().name, s("Black tea"));
    EXPECT_EQ(stored.product().description, s("<p>Loose leaf</p>")) << "saved untouched, the description keeps its HTML";
    EXPECT_EQ(stored.shopStocks().at(0).totalMeasurementValue, 15);
    EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM outbound_operations WHERE status = 'pending'")), 1);
}

// The markup and the wholesale price are shown as stored and saved as typed; a card stored
// without its markup shows the one its prices give (12 000 to 15 000: 25 %).
TEST(EditProductPage, theMarkupAndWholesalePriceAreShownAndSaved) {
    struct Row {
        std::optional<double> storedMargin;
        const char* shownMarkup;
        const char* typedMarkup;
        const char* typedWholesale;
        double savedMargin;
        std::optional<double> savedWholesale;
    };
    for (const Row row : {Row{30, "30", "40", "14000", 40, 14000}, Row{std::nullopt, "25", "", "", 0, std::nullopt}}) {
        SCOPED_TRACE(row.shownMarkup);
        EditWindow w(true, false, smallWindow, {}, false, [&](CardFixture& f, const QString& id) {
            runSync(f.t.db->write(TableNames(QStringList{QStringLiteral("products")}), [&](Sql& sql) {
                sql.exec(QStringLiteral("UPDATE products SET outbound_profit_margin = ? WHERE id = ?"),
                         SqlValues{row.storedMargin ? SqlValue(*row.storedMargin) : SqlValue(std::monostate{}), SqlValue(id)});
            }));
        });
        EXPECT_EQ(w.page->markupField()->lineEdit()->text(), s(row.shownMarkup));
        EXPECT_EQ(w.page->wholesaleField()->lineEdit()->text(), QString()) << "the card has no wholesale price yet";
        w.page->markupField()->lineEdit()->selectAll();
        QTest::keyClick(w.page->markupField()->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(w.page->markupField()->lineEdit(), s(row.typedMarkup));
        QTest::keyClicks(w.page->wholesaleField()->lineEdit(), s(row.typedWholesale));
        press(w.page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
        const auto saved = runSync(w.f.repo->loadOfflineProduct(w.id));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->profitMargin, std::optional<double>(row.savedMargin));
        EXPECT_EQ(saved->wholesalePrice, row.savedWholesale);
    }
}

// A drawn SKU replaces the typed one and is stored with the card.
TEST(EditProductPage, aGeneratedSkuFillsTheFieldAndIsSaved) {
    EditWindow w;
    press(w.page->generateSkuButton());
    ASSERT_TRUE(waitUntil([&] { return w.page->skuField()->lineEdit()->text() != s("TEA-10001"); }));
    const QString drawn = w.page->skuField()->lineEdit()->text();
    EXPECT_FALSE(drawn.trimmed().isEmpty());
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    EXPECT_EQ(w.f.stored(w.id)->product().sku, drawn);
}

// The stock takes an amount only, a comma or a point alike before a fraction (shown as the
// language's; two are no number): what was sold is added back to it. A unit typed after it is no
// amount: it stays, and is said, until it goes.
TEST(EditProductPage, theStockTakesADecimalWithEitherSeparatorAndNothingElse) {
    for (const auto& [locale, typed, other] : {std::tuple{"ru", "1,5", "1.5"}, std::tuple{"uz", "1,5", "1.5"}, std::tuple{"en", "1.5", "1,5"}}) {
        SCOPED_TRACE(locale);
        Localization::initialize(s(locale));
        EditWindow w;
        QLineEdit* stock = w.page->quantityField()->lineEdit();
        stock->selectAll();
        QTest::keyClicks(stock, s("1,2.3"));
        EXPECT_TRUE(w.page->quantityInput()->message()->isVisible()) << "a second separator is no number";
        EXPECT_EQ(w.page->quantityInput()->message()->text(), digitsOnly());
        stock->selectAll();
        QTest::keyClicks(stock, s(other));
        EXPECT_EQ(w.page->quantityField()->text(), s(typed)) << "the other separator shows as the language's";
        EXPECT_FALSE(w.page->quantityInput()->message()->isVisible());
        stock->selectAll();
        QTest::keyClicks(stock, s(typed) + s(" kg"));
        EXPECT_EQ(w.page->quantityField()->text(), s(typed) + s("kg"));
        EXPECT_TRUE(w.page->quantityInput()->message()->isVisible());
        QTest::keyClick(stock, Qt::Key_Backspace);
        QTest::keyClick(stock, Qt::Key_Backspace);
        EXPECT_EQ(w.page->quantityField()->text(), s(typed));
        EXPECT_FALSE(w.page->quantityInput()->message()->isVisible());
        press(w.page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
        EXPECT_DOUBLE_EQ(w.f.stored(w.id)->shopStocks().at(0).totalMeasurementValue.value_or(0), 4.5);
    }
}

// The edit page's prices are the card's number fields too: a pasted text with a letter stays with
// the field's message and greys Apply, as a lone separator does while it stands in a price, and a
// text the markup holds but cannot read is refused by the controller; nothing is saved of them.
TEST(EditProductPage, aPriceThatReadsAsNoNumberIsRefusedAndNothingIsSaved) {
    EditWindow w;
    QLineEdit* retail = w.page->retailField()->lineEdit();
    retail->selectAll();
    retail->insert(s("15 000abc"));
    EXPECT_EQ(retail->text(), s("15000abc"));
    EXPECT_TRUE(w.page->retailInput()->message()->isVisible());
    EXPECT_EQ(w.page->retailInput()->message()->text(), digitsOnly());
    EXPECT_TRUE(w.page->saveButton()->params().isDisabled);
    retail->selectAll();
    retail->insert(s("."));
    EXPECT_TRUE(w.page->saveButton()->params().isDisabled);
    press(w.page->saveButton());
    retail->selectAll();
    retail->insert(s("16000"));
    EXPECT_FALSE(w.page->saveButton()->params().isDisabled);
    w.page->markupField()->lineEdit()->selectAll();
    w.page->markupField()->lineEdit()->insert(s("-"));
    press(w.page->saveButton());
    EXPECT_TRUE(waitUntil([&] {
        for (auto* bar : w.window->findChildren<AppFlashBar*>())
            if (bar->message() == digitsOnly()) return true;
        return false;
    }));
    EXPECT_FALSE(w.outcome->has_value());
    EXPECT_DOUBLE_EQ(runSync(w.f.repo->loadOfflineProduct(w.id))->retailPrice, 15000) << "nothing saved";
}

// The edit page's number fields typed with the table of texts an amount or quantity field meets:
// each reads the number typed (below zero only the markup) or holds the text with its message, and
// Apply stays grey while a price holds one; nothing is saved of a text refused.
TEST(EditProductPage, eachNumberFieldReadsTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(s("en"));  // the cases write a point before a fraction
    EditWindow w;
    const std::vector<std::pair<const char*, CardNumberField*>> fields{{"supply", w.page->supplyInput()},
                                                                       {"retail", w.page->retailInput()},
                                                                       {"markup", w.page->markupInput()},
                                                                       {"wholesale", w.page->wholesaleInput()},
                                                                       {"stock", w.page->quantityInput()}};
    for (const auto& [name, input] : fields) {
        const QString before = input->field()->text();
        const double min = input == w.page->markupInput() ? -ParseExtensions::maxFieldNumber : 0;
        for (const auto& c : numberFieldCases()) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            typeCase(input->field()->lineEdit(), c.text);
            w.page->nameField()->lineEdit()->setFocus();
            const FieldNumber read = input->reading();
            if (const auto taken = takenFrom(c, min)) {
                EXPECT_TRUE(read.isNumber());
                EXPECT_EQ(read.value, *taken);
                EXPECT_FALSE(input->message()->isVisible());
                continue;
            }
            EXPECT_EQ(separatorBlind(input->field()->text()), separatorBlind(c.text)) << "held as typed";
            EXPECT_TRUE(input->unreadable());
            const QString refusal = refusalFrom(c, min);
            EXPECT_EQ(input->message()->text(), refusal == QLatin1String("NUMBER_NOT_A_NUMBER") ? digitsOnly() : l10n(refusal));
            if (input == w.page->supplyInput() || input == w.page->retailInput())
                EXPECT_TRUE(w.page->saveButton()->params().isDisabled) << "a price it needs";
        }
        input->field()->setText(before);
    }
    EXPECT_FALSE(w.outcome->has_value());
    EXPECT_DOUBLE_EQ(runSync(w.f.repo->loadOfflineProduct(w.id))->retailPrice, 15000) << "nothing saved";
}

// The unit, brand, category and a field's value are corrected on the page and stored with the card.
TEST(EditProductPage, theCardsUnitBrandCategoryAndFieldsAreCorrectedToo) {
    EditWindow w(true, false, smallWindow, [](CardFixture& f) {
        MeasurementUnitSnapshot pcs{s("unit-pcs"), s("Piece"), s("C1"), s("pcs"), s("1"), false, true};
        MeasurementUnitSnapshot kg{s("unit-kg"), s("Kilogram"), s("C1"), s("kg"), s("0.001"), false, false};
        runSync(f.t.db->dao<MeasurementUnitDao>().putAll({pcs, kg}));
        runSync(f.t.db->dao<BrandDao>().putAll({BrandSnapshot{s("b-1"), s("Ahmad"), s("C1"), std::nullopt}}));
        CatalogCategorySnapshot drinks;
        drinks.id = s("k-1");
        drinks.name = s("Drinks");
        runSync(f.t.db->dao<CatalogCategoryDao>().putAll({drinks}));
        ProductCharacteristicSnapshot colour;
        colour.id = s("ch-1");
        colour.name = s("Colour");
        colour.isDynamic = true;
        runSync(f.t.db->dao<ProductCharacteristicDao>().putAll({colour}));
        f.api.server.stopped = true;  // the stored lists
    });
    EXPECT_EQ(w.page->unitBox()->currentText(), s("Piece (pcs)"));
    w.page->unitBox()->setCurrentIndex(w.page->unitBox()->findText(s("Kilogram (kg)")));
    auto* part = w.page->characteristics();
    QTest::keyClicks(part->brandPicker()->field()->lineEdit(), s("ahmad"));
    QTest::keyClick(part->brandPicker()->field()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return part->brandPicker()->chosen().size() == 1; }));
    auto* drinks = part->categoryBox()->findChild<QWidget*>(s("categoryRow_k-1"));
    ASSERT_NE(drinks, nullptr);
    press(drinks->findChild<TouchCheckBox*>());
    ASSERT_EQ(part->fieldPickers().size(), 1u);
    QTest::keyClicks(part->fieldPickers().front()->field()->lineEdit(), s("Green"));
    QTest::keyClick(part->fieldPickers().front()->field()->lineEdit(), Qt::Key_Return);
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    const auto stored = *w.f.stored(w.id);
    EXPECT_EQ(stored.product().measurementUnitId, s("unit-kg"));
    EXPECT_EQ(stored.product().measurementUnitShortName, s("kg"));
    EXPECT_EQ(stored.product().brandId, s("b-1"));
    ASSERT_EQ(stored.categories().size(), 1u);
    EXPECT_EQ(stored.categories().front().categoryId, s("k-1"));
    ASSERT_EQ(stored.customFields().size(), 1u);
    EXPECT_EQ(stored.customFields().front().customFieldValue, s("Green"));
    EXPECT_EQ(stored.customFields().front().customFieldName, s("Colour"));
}

// The card opens with the free price it was stored with; the switch's value is what is saved.
TEST(EditProductPage, theStoredFreePriceIsShownAndTheSwitchedOneSaved) {
    struct Case {
        bool stored;
        bool switched;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.stored ? "stored free" : "stored fixed") + (c.switched ? ", switched" : ""));
        EditWindow w(true, false, smallWindow, {}, c.stored);
        ASSERT_TRUE(waitUntil([&] { return w.page->freePriceCard()->isVisible(); }));
        EXPECT_EQ(w.page->freePriceCard()->toggle()->value(), c.stored);
        if (c.switched) press(w.page->freePriceCard()->toggle());
        EXPECT_EQ(w.page->freePriceCard()->toggle()->value(), c.stored != c.switched);
        press(w.page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
        EXPECT_EQ(w.f.stored(w.id)->product().freePrice.value_or(false), c.stored != c.switched);
    }
}

// Deleting and saving stand in the form's header, as on the create sheet; there is no row under the form.
TEST(EditProductPage, deleteAndSaveStandInTheHeaderAboveTheForm) {
    for (const QSize size : {smallWindow, largeWindow}) {
        SCOPED_TRACE(size.width());
        EditWindow w(true, false, size);
        QWidget* form = w.page->frame()->scroller();
        const int formTop = form->mapTo(w.page, QPoint(0, 0)).y();
        const int formBottom = formTop + form->height();
        for (CustomButton* b : {w.page->deleteButton(), w.page->saveButton()}) {
            ASSERT_TRUE(b->isVisible());
            EXPECT_LT(b->mapTo(w.page, QPoint(0, b->height())).y(), formTop + 1);
        }
        EXPECT_LT(w.page->deleteButton()->mapTo(w.page, QPoint(0, 0)).x(), w.page->saveButton()->mapTo(w.page, QPoint(0, 0)).x()) << "saving comes last, where Create stands";
        EXPECT_GT(formBottom, w.page->height() - 2 * AppStyle::minTouchTarget) << "the form reaches the foot of the page";
    }
}

// The confirmation the delete button opens (a window of its own), when it is shown.
CommonAlertDialog* deleteDialog() {
    for (auto* top : QApplication::topLevelWidgets())
        for (auto* d : top->findChildren<CommonAlertDialog*>(QStringLiteral("editProductDeleteDialog")))
            if (d->isVisible()) return d;
    return nullptr;
}

bool shows(const QWidget* w, const QString& text) {
    for (const auto* label : w->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text) return true;
    return false;
}

void addSales(CardFixture& f, const QString& productId, int count) {
    for (int i = 0; i < count; ++i) {
        OrderSnapshot sale = aSale(QStringLiteral("late-%1").arg(i), {saleLine(productId)});
        sale.companyId = s("C1");
        runSync(f.intents.completeOrder(s("C1"), sale));
    }
}

CommonAlertDialog* askToDelete(EditWindow& w) {
    press(w.page->deleteButton());
    waitUntil([] { return deleteDialog() != nullptr; }, 5000);
    return deleteDialog();
}

TEST(EditProductPage, theDeleteConfirmationNamesTheUnsentSalesCountedWhenItIsAsked) {
    struct Row {
        bool saleBeforeOpening;
        int salesAfterOpening;
        int shown;
    };
    // Sales known when the page opens disable the button (below); those made while it is open are
    // counted when the deletion is asked for.
    for (const Row row : {Row{false, 0, 0}, Row{false, 1, 1}, Row{false, 3, 3}}) {
        SCOPED_TRACE(row.shown);
        EditWindow w(true, row.saleBeforeOpening);
        addSales(w.f, w.id, row.salesAfterOpening);
        CommonAlertDialog* dialog = askToDelete(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(shows(dialog, l10n("PRODUCT_DELETE_TITLE")));
        const QString text = row.shown == 0 ? l10n("PRODUCT_DELETE_DESCRIPTION")
                                            : Localization::text(QStringLiteral("PRODUCT_DELETE_WITH_ORDERS"),
                                                                 {{QStringLiteral("count"), QString::number(row.shown)}});
        EXPECT_TRUE(shows(dialog, text)) << text.toStdString();
        ASSERT_NE(dialog->cancelButton(), nullptr);
        EXPECT_EQ(dialog->cancelButton()->params().text, l10n("CANCEL"));
        EXPECT_EQ(dialog->confirmButton()->params().text, l10n("DELETE"));
        // Cancelled: the card, its parked creation and the sales stay, and the page stays open.
        QPointer<QWidget> asked(dialog->window());
        press(dialog->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return !asked || !asked->isVisible(); }));
        // A deletion sent on cancel would show within this wait.
        EXPECT_FALSE(waitUntil([&] { return !w.f.stored(w.id) || w.outcome->has_value() || w.bloc->state().running != EditProductAction::none; }, 300));
        EXPECT_TRUE(w.f.stored(w.id));
        EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM outbound_operations WHERE status = 'failedPermanent'")), 1);
        EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM orders")), row.shown);
        EXPECT_FALSE(w.outcome->has_value());
    }
}

TEST(EditProductPage, aConfirmedDeletionRemovesTheCardAndItsCreationAndClosesThePage) {
    EditWindow w;
    CommonAlertDialog* dialog = askToDelete(w);
    ASSERT_NE(dialog, nullptr);
    press(dialog->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    EXPECT_EQ(**w.outcome, EditProductOutcome::deleted);
    EXPECT_FALSE(w.f.stored(w.id));
    EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM outbound_operations")), 0);
}

TEST(EditProductPage, aCardAnUnsentSaleUsesCannotBeDeletedAndTheButtonSaysWhy) {
    EditWindow w(true, true);
    EXPECT_TRUE(w.page->ordersLabel()->isVisible());
    EXPECT_TRUE(w.page->ordersLabel()->text().contains(s("1")));
    ASSERT_TRUE(waitUntil([&] { return w.page->saveButton()->isEnabled(); }));
    EXPECT_TRUE(w.page->deleteButton()->params().isDisabled);
    EXPECT_EQ(w.page->deleteTip()->message(), w.page->ordersLabel()->text());
    press(w.page->deleteButton());
    EXPECT_FALSE(waitUntil([] { return deleteDialog() != nullptr; }, 300)) << "nothing is asked";
    EXPECT_TRUE(w.f.stored(w.id));
    EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM orders WHERE id = 'o-1'")), 1);
    EXPECT_FALSE(w.outcome->has_value()) << "the page stays open";
}

// Sales made while the page is open: the deletion asked for is refused and the card stays.
TEST(EditProductPage, aCardSoldWhileItsPageIsOpenIsNotDeleted) {
    EditWindow w;
    addSales(w.f, w.id, 1);
    CommonAlertDialog* dialog = askToDelete(w);
    ASSERT_NE(dialog, nullptr);
    press(dialog->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !w.window->findChildren<AppFlashBar*>().isEmpty(); }, 10000));
    EXPECT_TRUE(w.f.stored(w.id));
    EXPECT_FALSE(w.outcome->has_value()) << "the page stays open";
}

TEST(EditProductPage, withoutTheEditPermissionTheControllerChangesNothing) {
    EditWindow w(false);
    press(w.page->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return w.flashed(l10n("PRODUCT_EDIT_NOT_PERMITTED")); }, 5000));
    press(w.page->saveButton());
    EXPECT_TRUE(w.f.stored(w.id));
    EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM outbound_operations WHERE status = 'failedPermanent'")), 1);
}

bool showsText(const QWidget* root, const QString& text) {
    for (const auto* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text) return true;
    return false;
}

// The page for `productId` straight in `window`, its loading seen from the first frame, or (in a
// sheet) opened over the window as the catalogue opens it.
struct BarePage {
    CardFixture f;
    std::shared_ptr<EditProductBloc> bloc;
    QWidget window;
    EditProductPage* page = nullptr;
    std::shared_ptr<std::optional<std::optional<EditProductOutcome>>> outcome =
        std::make_shared<std::optional<std::optional<EditProductOutcome>>>();
    bool inSheet;
    explicit BarePage(const QString& productId, QSize size = smallWindow, bool sheet = false) : inSheet(sheet) {
        bloc = std::make_shared<EditProductBloc>(std::shared_ptr<ProductCardRepository>(f.repo.get(), [](auto*) {}), productId, true);
        window.resize(size);
        window.show();
        if (!inSheet) {
            page = new EditProductPage(bloc, nullptr);
            layout::Column{page}.attachTo(&window);
            return;
        }
        startDetached(openEdit(&window, bloc, outcome), s("test: edit"));
        waitUntil([&] {
            for (auto* widget : window.findChildren<QWidget*>())
                if ((page = dynamic_cast<EditProductPage*>(widget))) return true;
            return false;
        });
        waitUntil([&] {
            auto* modal = window.findChild<ModalSheet*>();
            return modal && modal->panel()->geometry() == modal->panelTarget();
        });
    }
    ~BarePage() {
        if (!inSheet) return;
        for (auto* modal : window.findChildren<ModalSheet*>()) modal->close();
        waitUntil([&] { return outcome->has_value(); });
    }
};

// Until the card is read the form is a loader; a card that is not one made here says why it
// cannot be corrected, and neither action can be pressed. A loaded card shows its form under the
// page's own title and actions.
TEST(EditProductPage, aLoaderStandsForTheFormUntilTheCardIsReadAndTheReasonWhenItIsNotThere) {
    BarePage bare(s("no-such-card"));
    EXPECT_TRUE(bare.page->frame()->placeholderShown());
    EXPECT_EQ(bare.page->placeholder()->currentName(), s("loading"));
    EXPECT_TRUE(bare.page->saveButton()->params().isDisabled);
    EXPECT_TRUE(bare.page->deleteButton()->params().isDisabled);
    ASSERT_TRUE(waitUntil([&] { return bare.page->placeholder()->currentName() == s("failed"); }));
    EXPECT_EQ(bare.bloc->state().status, EditProductStatus::missing);
    EXPECT_TRUE(bare.page->frame()->placeholderShown());
    EXPECT_EQ(bare.page->placeholder()->currentName(), s("failed"));
    EXPECT_TRUE(bare.page->loadFailureLabel()->isVisible());
    EXPECT_EQ(bare.page->loadFailureLabel()->text(), l10n("PRODUCT_EDIT_LOCKED"));
    EXPECT_FALSE(bare.page->frame()->scroller()->isVisible()) << "no form to type into";
    EXPECT_TRUE(bare.page->saveButton()->params().isDisabled);
    EXPECT_TRUE(bare.page->deleteButton()->params().isDisabled);

    EditWindow w;
    EXPECT_FALSE(w.page->frame()->placeholderShown());
    EXPECT_TRUE(w.page->frame()->scroller()->isVisible());
    EXPECT_TRUE(showsText(w.page, l10n("PRODUCT_EDIT_TITLE")));
    EXPECT_EQ(w.page->saveButton()->params().text, l10n("APPLY"));
    EXPECT_EQ(w.page->deleteButton()->params().text, l10n("DELETE"));
    EXPECT_FALSE(w.page->saveButton()->params().isDisabled);
}

// Typing the markup writes the retail price, typing the retail price writes the markup; what is
// saved is what the fields then hold. Each price says the currency it is in, the settings' own.
TEST(EditProductPage, theRetailPriceAndTheMarkupFollowEachOtherAsTheyAreTyped) {
    EditWindow w(true, false, smallWindow, [](CardFixture& f) { runSync(f.storage->setSupplyCurrency(s("EUR"))); });
    for (auto [field, said] : {std::pair{w.page->supplyField(), "EUR"}, std::pair{w.page->retailField(), "UZS"},
                               std::pair{w.page->markupField(), "%"}, std::pair{w.page->wholesaleField(), "UZS"}}) {
        auto* suffix = field->findChild<QLabel*>(QStringLiteral("CustomTextFieldSuffix"));
        ASSERT_NE(suffix, nullptr) << said;
        EXPECT_EQ(suffix->text(), s(said));
    }
    QLineEdit* markup = w.page->markupField()->lineEdit();
    QLineEdit* retail = w.page->retailField()->lineEdit();
    markup->selectAll();
    QTest::keyClicks(markup, s("50"));
    EXPECT_EQ(retail->text(), s("18 000")) << "12 000 and half of it";
    retail->selectAll();
    QTest::keyClicks(retail, s("24000"));
    EXPECT_EQ(markup->text(), s("100"));
    EXPECT_EQ(w.page->wholesaleField()->lineEdit()->text(), QString());
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    const auto saved = runSync(w.f.repo->loadOfflineProduct(w.id));
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(saved->retailPrice, 24000);
    EXPECT_EQ(saved->profitMargin, std::optional<double>(100));
}

// A save with an input missing stores nothing, marks the input and brings its section up from
// wherever the form was scrolled; put right, the same card saves.
// Selling below cost is refused at the rate the company has when the cashier saves, not at the one
// read when the page opened: 12 000 in the supply currency at 1.5 costs 18 000, above the 15 000
// retail price.
TEST(EditProductPage, aSaveIsRefusedBelowCostAtTheRateOfTheMomentOfSaving) {
    EditWindow w;
    const auto setRate = [&](double rate) {
        CompanyCurrencySnapshot currency;
        currency.companyId = s("C1");
        currency.currencyRates.push_back({s("USD"), s("UZS"), rate});
        ASSERT_TRUE(runSync(w.f.t.db->dao<CompanyCurrencyDao>().replace(currency)));
    };
    setRate(1.5);
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.flashed(l10n("NEGATIVE_MARGINALITY_ERROR")); }));
    EXPECT_EQ(w.bloc->state().status, EditProductStatus::ready) << "the page can be saved again";
    EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM outbound_operations WHERE status = 'failedPermanent'")), 1) << "nothing was saved";
    EXPECT_FALSE(w.outcome->has_value());
    setRate(1.2);
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    EXPECT_EQ(**w.outcome, EditProductOutcome::saved);
}

TEST(EditProductPage, aRefusedSaveMarksTheInputAndBringsUpItsSection) {
    struct Case {
        const char* name;
        int section;
        bool nothingInStock;  // the card has neither stock nor sales
    };
    for (const Case c : {Case{"name", 0, false}, Case{"supply", 1, false}, Case{"stock", 2, true}}) {
        SCOPED_TRACE(c.name);
        EditWindow w(true, false, smallWindow, {}, false, [&](CardFixture& f, const QString& id) {
            if (!c.nothingInStock) return;
            ProductShopStockTableData empty;
            empty.productId = id;
            empty.shopId = s("S1");
            empty.totalMeasurementValue = 0;
            empty.totalActiveMeasurementValue = 0;
            runSync(f.t.db->dao<ProductDao>().addUpdate(f.stored(id)->withShopStocks({empty})));
        });
        CustomTextField* input = std::string(c.name) == "name" ? w.page->nameField()
                                 : std::string(c.name) == "supply" ? w.page->supplyField()
                                                                    : w.page->quantityField();
        const QString kept = input->lineEdit()->text();
        if (!c.nothingInStock) input->lineEdit()->clear();
        QScrollBar* bar = w.page->frame()->scroller()->verticalScrollBar();
        // To the end of the form, as far as it reaches once its sections are laid out.
        ASSERT_TRUE(waitUntil([&] {
            bar->setValue(bar->maximum());
            return w.page->frame()->activeSection() == 3;
        }));
        press(w.page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return w.flashed(l10n("FILL_ALL_FIELDS")); }));
        EXPECT_EQ(input->body()->frameColor(), QColor::fromRgba(AppColors::error));
        const int top = std::clamp(w.page->frame()->section(c.section)->y(), bar->minimum(), bar->maximum());
        EXPECT_TRUE(waitUntil([&] { return bar->value() == top && w.page->frame()->activeSection() == c.section; }))
            << "at " << bar->value() << ", the section at " << top;
        EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM outbound_operations WHERE status = 'failedPermanent'")), 1) << "nothing was saved";
        EXPECT_FALSE(w.outcome->has_value());
        input->lineEdit()->selectAll();
        QTest::keyClicks(input->lineEdit(), c.nothingInStock ? s("4") : kept);
        press(w.page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
        EXPECT_EQ(**w.outcome, EditProductOutcome::saved);
        EXPECT_FALSE(w.bloc->state().inputErrors.any()) << "a valid save clears the marks";
    }
}

TEST(EditProductScreens, theEditPageIsReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(s(locale));
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            EditWindow w(true, true, size);
            expectReadableAt(*w.window, size);
            saveScreen(*w.window, QStringLiteral("edit_product_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
            // Sales known at opening disable Delete; one made while the page is open is named when
            // the deletion is asked for.
            EditWindow soldLater(true, false, size);
            addSales(soldLater.f, soldLater.id, 1);
            CommonAlertDialog* dialog = askToDelete(soldLater);
            ASSERT_NE(dialog, nullptr);
            QWidget* asked = dialog->window();
            expectReadableAt(*asked, asked->size());
            saveScreen(*asked, QStringLiteral("edit_product_delete_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
            closeDialogOf(dialog, 0);
            // Without unsent sales the confirmation explains what goes.
            EditWindow plain(true, false, size);
            CommonAlertDialog* plainDialog = askToDelete(plain);
            ASSERT_NE(plainDialog, nullptr);
            expectReadableAt(*plainDialog->window(), plainDialog->window()->size());
            saveScreen(*plainDialog->window(),
                       QStringLiteral("edit_product_delete_plain_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
            closeDialogOf(plainDialog, 0);
            // A card that cannot be corrected here: the reason stands for the form.
            BarePage missing(s("no-such-card"), size, true);
            ASSERT_TRUE(waitUntil([&] { return missing.page->placeholder()->currentName() == s("failed"); }));
            expectReadableAt(missing.window, size);
            saveScreen(missing.window, QStringLiteral("edit_product_unavailable_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
        }
    }
}

// The question the correction page asks of a barcode another product holds, when it is shown.
CommonAlertDialog* barcodeTakenDialog() {
    for (auto* top : QApplication::topLevelWidgets())
        for (auto* d : top->findChildren<CommonAlertDialog*>(QStringLiteral("editProductBarcodeTaken")))
            if (d->isVisible()) return d;
    return nullptr;
}

QString labelsOf(const QWidget* w) {
    QString all;
    for (const auto* label : w->findChildren<QLabel*>()) all += label->text() + QLatin1Char('\n');
    return all;
}

// The correction page saved a barcode another product held without a word, where the create sheet
// asks: every scan of it then asked which of the two. The page now names the holder and asks the
// same way before it saves: Cancel saves nothing and keeps the page as typed, agreeing saves the
// card with that barcode. The card's own barcode is nobody else's: saving it asks nothing.
const QString kTaken = s("4780000000999");

// Another card of the till's catalogue holds `kTaken`.
void holdTaken(CardFixture& f) {
    auto other = aCard(kTaken);
    other.name = s("Black tea 200 g");
    other.sku = s("BT-200");
    runSync(f.repo->createProduct(other, s("S1"), true, {}, false));
}

TEST(EditProductPage, aBarcodeAnotherProductHoldsIsNamedAndAskedAboutBeforeItIsSaved) {
    Localization::initialize(s("en"));
    const QString taken = kTaken;
    EditWindow w(true, false, smallWindow, holdTaken);
    const QString own = w.f.stored(w.id)->product().barcode.value_or(QString());
    QLineEdit* barcode = w.page->barcodeField()->lineEdit();
    barcode->selectAll();
    QTest::keyClicks(barcode, taken);
    w.page->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(w.page->nameField()->lineEdit(), s("Green tea 250 g"));
    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([] { return barcodeTakenDialog() != nullptr; }, 10000));
    CommonAlertDialog* ask = barcodeTakenDialog();
    EXPECT_TRUE(labelsOf(ask).contains(s("«Black tea 200 g»"))) << labelsOf(ask).toStdString();
    EXPECT_TRUE(labelsOf(ask).contains(taken));
    EXPECT_EQ(ask->confirmButton()->params().text, s("Save anyway"));
    EXPECT_FALSE(w.outcome->has_value());
    EXPECT_EQ(w.f.stored(w.id)->product().barcode, own) << "nothing saved while the cashier is asked";

    press(ask->cancelButton());
    ASSERT_TRUE(waitUntil([] { return barcodeTakenDialog() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.outcome->has_value()) << "the page stays";
    EXPECT_EQ(barcode->text(), taken) << "with what was typed";
    EXPECT_EQ(w.f.stored(w.id)->product().barcode, own);
    EXPECT_EQ(w.f.stored(w.id)->product().name, s("Green tea 100 g"));
    EXPECT_FALSE(w.page->saveButton()->params().isLoading);
    EXPECT_FALSE(w.page->saveButton()->params().isDisabled);

    press(w.page->saveButton());
    ASSERT_TRUE(waitUntil([] { return barcodeTakenDialog() != nullptr; }, 10000));
    press(barcodeTakenDialog()->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return w.outcome->has_value(); }, 10000));
    EXPECT_EQ(**w.outcome, EditProductOutcome::saved);
    EXPECT_EQ(w.f.stored(w.id)->product().barcode, taken);
    EXPECT_EQ(w.f.stored(w.id)->product().name, s("Green tea 250 g"));
}

// The correction page with a price of two decimal separators, and its question about a barcode
// another product holds.
TEST(EditProductScreens, aRefusedPriceAndATakenBarcodeAreReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const auto& [locale, other] : {std::pair{"ru", "14500,5.5"}, std::pair{"en", "14500.5,5"}}) {
        Localization::initialize(s(locale));
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            const QString suffix = QStringLiteral("%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height());
            EditWindow w(true, false, size, holdTaken);
            w.page->frame()->scroller()->ensureWidgetVisible(w.page->retailInput(), 0, 0);
            QLineEdit* retail = w.page->retailField()->lineEdit();
            retail->setFocus();
            retail->selectAll();
            QTest::keyClicks(retail, s(other));
            w.page->nameField()->lineEdit()->setFocus();
            QCoreApplication::processEvents();
            ASSERT_TRUE(w.page->retailInput()->message()->isVisible());
            ASSERT_TRUE(w.page->saveButton()->params().isDisabled);
            expectReadableAt(*w.window, size);
            saveScreen(*w.window, QStringLiteral("edit_product_refused_price_") + suffix);

            retail->selectAll();
            QTest::keyClicks(retail, s("15000"));
            w.page->barcodeField()->setText(kTaken);
            press(w.page->saveButton());
            ASSERT_TRUE(waitUntil([] { return barcodeTakenDialog() != nullptr; }, 10000));
            QWidget* asked = barcodeTakenDialog()->window();
            expectReadableAt(*asked, asked->size());
            saveScreen(*asked, QStringLiteral("edit_product_barcode_taken_") + suffix);
            closeDialogOf(barcodeTakenDialog(), 0);
        }
    }
}

}  // namespace
}  // namespace marvo::test::edit_product_test
