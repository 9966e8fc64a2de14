// What the cashier's rights open on the quick-sale page: the cheque-discount section and the
// controller's discounts ("manual-discount"), the menu's returns ("order-return") and cashbox row
// ("cashbox-shifts"), and the choices of the unknown-barcode flow ("product-create"; "product-edit"
// with multiple barcodes on and the device online), as the classic sale gates them.
#include <QTest>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo::test::permission_gates_test {
namespace {

// The entity carries no name of its own here: the map key it is stored under says which right it
// is. An inactive entity under a key and a missing key are two different situations, and the cases
// below try both.
PermissionEntity right(bool active) {
    PermissionEntity p;
    p.isActive = active;
    return p;
}

// A null widget fails the running test, but the ASSERT returns from this helper only, so the
// caller carries on to its own checks. Being a fatal assertion, it also needs the function to
// return void.
void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Collects the text of every flash bar still parented under the window, visible or not. Callers
// therefore ask whether a message is among them and do not compare the whole list.
QStringList notices(const QWidget& window) {
    QStringList told;
    for (auto* bar : window.findChildren<AppFlashBar*>()) told << bar->message();
    return told;
}

// The unknown-barcode dialog shown over `window`. It is no QObject of its own type: found among
// the widgets by its C++ type.
UnknownBarcodeDialog* openDialog(const QWidget& window) {
    for (auto* top : QApplication::topLevelWidgets()) {
        // The dialog may sit inside the page's window or in a top-level window parented to it, so
        // both are searched. Hidden windows are passed over, as are those belonging to something
        // else.
        if (!top->isVisible() || (top != &window && top->parentWidget() != &window)) continue;
        for (auto* widget : top->findChildren<QWidget*>())
            if (auto* dialog = dynamic_cast<UnknownBarcodeDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    // Null means that no visible dialog was found at this moment. It does not wait, so a caller
    // expecting the dialog has to poll.
    return nullptr;
}

// Serves as both the create and the link sheet, finishing at once with no product. The test only
// looks at which buttons exist and then closes the dialog, so neither sheet has to yield a card.
QCoro::Task<std::optional<SaleProductEntity>> noCard(QWidget*, QString, QString) { co_return std::nullopt; }

TEST(QuickSaleRights, theChequeDiscountSectionOpensOnlyWithManualDiscount) {
    struct Case {
        const char* what;
        // Three states matter: true and false both put the key in the map, while an empty optional
        // leaves it out.
        std::optional<bool> manualDiscount;  // none: the cashier has no such right at all
        bool opens;
    };
    // "switched off" and "not held" expect the same refusal for different reasons: a gate that
    // merely looked for the key would pass the second and fail the first.
    const Case cases[] = {
        {"granted", true, true},
        {"switched off", false, false},
        {"not held", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case keeps rights and notices apart; a refusal left over from an
        // earlier case would otherwise satisfy the next one's check.
        QuickSalePageWorld t;
        t.w.open();
        t.w.addProduct(goods("cheese", 10, 100000), 2);
        // This right is active in all three cases, so the map is never empty and the outcome turns
        // on "manual-discount" alone: holding "discount-limit" must not open the section.
        std::map<QString, PermissionEntity> rights{{QStringLiteral("discount-limit"), right(true)}};
        // The condition asks whether the optional holds a value, not whether that value is true.
        // With false it still enters the key, as an inactive right.
        if (c.manualDiscount) rights[QStringLiteral("manual-discount")] = right(*c.manualDiscount);
        t.w.live.rights.add(rights);
        t.open();
        click(t.page->findChild<CustomButton*>(QStringLiteral("grocery_section_discount")));
        t.settle();
        // The expected text is looked up through the same localization, so the comparison does not
        // depend on wording written into the test.
        const QString refusal = Localization::text(QStringLiteral("GROCERY_MANUAL_DISCOUNT_NO_ACCESS"));
        if (c.opens) {
            EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::chequeDiscount);
            EXPECT_FALSE(notices(*t.window).contains(refusal));
        } else {
            // Both halves of a refusal are checked: the left side stays on the products, and the
            // cashier is told why. Either one alone would let a silent or a merely cosmetic
            // refusal through.
            EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products) << "the discount section opened without the right";
            EXPECT_TRUE(notices(*t.window).contains(refusal)) << notices(*t.window).join(u'|').toStdString();
        }
    }
}

TEST(QuickSaleRights, anUnknownBarcodeOffersCreatingAndLinkingAsTheRightsAllow) {
    struct Case {
        const char* what;
        // The four inputs. Creating follows its right alone, while linking needs the edit right,
        // multiple barcodes and the connection together.
        bool create, edit, multipleBarcodes, online;
        // What is expected: the dialog appears when at least one choice is left. "both, offline"
        // loses linking but keeps creating, so it still opens; "editing only, offline" has nothing
        // left and does not.
        bool dialog, createOffered, linkOffered;
    };
    const Case cases[] = {
        {"creating only", true, false, true, true, true, true, false},
        {"editing with multiple barcodes, online", false, true, true, true, true, false, true},
        {"both", true, true, true, true, true, true, true},
        {"both, one barcode a card", true, true, false, true, true, true, false},
        {"both, offline", true, true, true, false, true, true, false},
        {"editing only, offline", false, true, true, false, false, false, false},
        {"neither", false, false, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickSalePageWorld t;
        // This flag, like the gs1 value below, is the same in every case, so differences in the
        // result come from the four inputs only.
        t.w.references.quickCreate = true;
        // The setting is stored as text, hence the words "true" and "false" and not a bool.
        t.w.set(QStringLiteral("internetConnection"), c.online ? QStringLiteral("true") : QStringLiteral("false"));
        // The sale page's flow over both product-card sheets, as the route hands it over.
        t.host.unknownBarcode = [](QWidget* over, QString barcode, bool canCreate, bool canLink,
                                   std::function<void(SaleProductEntity, std::optional<QStringList>)> onProduct) {
            UnknownBarcodeFlowArgs args;
            // The lambda decides nothing: it passes on the canCreate and canLink it was given, so
            // the buttons in the dialog reflect the page's own reading of the rights.
            args.barcode = std::move(barcode);
            args.canCreate = canCreate;
            args.canLink = canLink;
            args.onProduct = std::move(onProduct);
            ProductCardSheets sheets;
            sheets.create = noCard;
            sheets.link = noCard;
            return showUnknownBarcodeFlow(over, std::move(args), sheets);
        };
        t.w.open();
        t.w.live.gs1.add(true);
        t.w.live.multipleBarcodes.add(c.multipleBarcodes);
        // Both keys are always present and only their active flag varies, so this test covers
        // rights switched off, not rights missing from the map.
        t.w.live.rights.add(std::map<QString, PermissionEntity>{{QStringLiteral("product-create"), right(c.create)},
                                                                {QStringLiteral("product-edit"), right(c.edit)}});
        t.open();
        // The test puts no product into the world, so this barcode matches nothing and leads to
        // the unknown-barcode path.
        t.w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("4600000000000")});
        t.settle();
        UnknownBarcodeDialog* dialog = nullptr;
        // An expected dialog is polled for, because it may come up later than the settle above.
        // When none is expected, one look after settling is enough, as polling would only run out
        // the timeout. The lambda also stores what it finds for the checks below.
        if (c.dialog) waitUntil([&] { return (dialog = openDialog(*t.window)) != nullptr; });
        else dialog = openDialog(*t.window);
        ASSERT_EQ(dialog != nullptr, c.dialog);
        // With no choice to offer, the cashier gets a notice in place of the dialog. The continue
        // also keeps the null pointer away from the button checks.
        if (!dialog) {
            EXPECT_TRUE(notices(*t.window).contains(l10n("PRODUCT_NOT_FOUND_IN_CATALOG")));
            continue;
        }
        // A choice that is not offered has no button at all: its accessor returns null, which is
        // different from a disabled or hidden button.
        EXPECT_EQ(dialog->createButton() != nullptr, c.createOffered);
        EXPECT_EQ(dialog->linkButton() != nullptr, c.linkOffered);
        // The dialog is closed and the page settled before the world goes out of scope at the end
        // of this pass.
        click(dialog->closeButton());
        t.settle();
    }
}

// The menu offers returns only with "order-return", and changing the cashbox and closing the shift
// only with "cashbox-shifts" where the company keeps its finances and the cashier is at a cashbox;
// a tile hidden does nothing either when its flow is asked for.
TEST(QuickSaleRights, theMenuOffersReturnsAndTheCashboxOnlyWithTheirRights) {
    struct Case {
        const char* what;
        std::optional<bool> orderReturn, cashboxShifts;  // none: not held at all
        bool finances;
        const char* cashboxId;
        bool returnsShown, cashboxShown;
    };
    // The last two rows hold both rights and each take away one other condition of the cashbox
    // tiles. Returns stay shown in them, which proves that those conditions do not spill over to
    // the returns tile.
    const Case cases[] = {
        {"both rights", true, true, true, "cashbox-A", true, true},
        {"no rights held", std::nullopt, std::nullopt, true, "cashbox-A", false, false},
        {"both switched off", false, false, true, "cashbox-A", false, false},
        {"returns only", true, std::nullopt, true, "cashbox-A", true, false},
        {"the cashbox only", std::nullopt, true, true, "cashbox-A", false, true},
        {"the cashbox right, no finances", true, true, false, "cashbox-A", true, false},
        {"the cashbox right, at no cashbox", true, true, true, "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickSalePageWorld t;
        t.w.context.financesEnabled = c.finances;
        t.w.context.user->currentCashboxId = QString::fromLatin1(c.cashboxId);
        int returnsPicked = 0, cashboxChanges = 0, shiftClosings = 0;
        // The three fake flows count the call and then report that nothing was picked or done, so
        // running one tile's action leaves nothing behind that could affect the next.
        t.host.pickReturn = [&returnsPicked](QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<QuickSaleReturn>> {
            ++returnsPicked;
            co_return std::nullopt;
        };
        t.host.changeCashbox = [&cashboxChanges](QWidget*) -> QCoro::Task<bool> {
            ++cashboxChanges;
            co_return false;
        };
        t.host.closeShift = [&shiftClosings](QWidget*) -> QCoro::Task<bool> {
            ++shiftClosings;
            co_return false;
        };
        t.w.open();
        std::map<QString, PermissionEntity> rights;
        if (c.orderReturn) rights[QStringLiteral("order-return")] = right(*c.orderReturn);
        if (c.cashboxShifts) rights[QStringLiteral("cashbox-shifts")] = right(*c.cashboxShifts);
        // With neither right held this adds an empty map, so the page still receives an answer
        // about rights, one that grants nothing.
        t.w.live.rights.add(rights);
        t.open();
        // A Qt widget counts as visible only if its ancestors are too, so the menu has to be the
        // page on show before the tiles' visibility means anything.
        t.page->showLeftPage(QuickSaleLeftPage::actions);
        t.settle();
        auto* returns = t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_returns"));
        auto* change = t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_change_cashbox"));
        auto* close = t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_close_shift"));
        // The tiles must exist in every case, because a gated tile is hidden, not left out. Later
        // steps call through these pointers.
        ASSERT_NE(returns, nullptr);
        ASSERT_NE(change, nullptr);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(returns->isVisible(), c.returnsShown);
        EXPECT_EQ(change->isVisible(), c.cashboxShown);
        EXPECT_EQ(close->isVisible(), c.cashboxShown);
        // The drafts tile is expected whatever the rights are. It shows that the menu itself is
        // up, so a hidden tile above is hidden by its own gate.
        EXPECT_TRUE(t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_drafts"))->isVisible());
        // Each tile's action, as a tap on a shown tile runs it.
        for (MenuTile* tile : {returns, change, close}) {
            // The action is called directly because a mouse cannot reach a hidden tile. For
            // "returns only" all three actions run, yet the counters must end at 1, 0 and 0, so
            // the gate has to hold in the action as well as in the visibility.
            tile->params().onTap();
            t.settle();
        }
        EXPECT_EQ(returnsPicked, c.returnsShown ? 1 : 0);
        EXPECT_EQ(cashboxChanges, c.cashboxShown ? 1 : 0);
        EXPECT_EQ(shiftClosings, c.cashboxShown ? 1 : 0);
    }
}

// The controller gives a cheque or line discount only to a cashier with "manual-discount",
// whoever sends the event; without it the discount is refused and told. Taking a discount off, and
// a line sheet's answer that keeps the line's own discount, need no right.
TEST(QuickSaleRights, theControllerGivesADiscountOnlyWithManualDiscount) {
    enum class Ask { chequePercent, chequeSum, linePercent, linePrice, chequeNone, lineUnchanged };
    struct Case {
        const char* what;
        Ask ask;
        std::optional<bool> manualDiscount;
        bool discounted;  // the cheque or its line carries a discount after the event
        // For real discounts this is the opposite of discounted. In the last two cases both are
        // false: nothing is given, and nothing is refused either.
        bool refused;
    };
    const Case cases[] = {
        {"cheque percentage, granted", Ask::chequePercent, true, true, false},
        {"cheque percentage, not held", Ask::chequePercent, std::nullopt, false, true},
        {"cheque percentage, switched off", Ask::chequePercent, false, false, true},
        {"cheque sum to pay, not held", Ask::chequeSum, std::nullopt, false, true},
        {"cheque sum to pay, granted", Ask::chequeSum, true, true, false},
        {"line percentage, granted", Ask::linePercent, true, true, false},
        {"line percentage, not held", Ask::linePercent, std::nullopt, false, true},
        {"line price, switched off", Ask::linePrice, false, false, true},
        {"line price, granted", Ask::linePrice, true, true, false},
        {"no cheque discount, not held", Ask::chequeNone, std::nullopt, false, false},
        {"the line's own discount kept, not held", Ask::lineUnchanged, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This world has no page: events go straight to the controllers, so no button or section
        // can do the refusing for them.
        QuickSaleWorld w;
        w.open();
        w.addProduct(goods("cheese", 10, 1000), 2);
        std::map<QString, PermissionEntity> rights;
        if (c.manualDiscount) rights[QStringLiteral("manual-discount")] = right(*c.manualDiscount);
        w.live.rights.add(rights);
        w.settle();
        const QString chequeId = w.active().chequeId;
        // Copied before the event, so that a refused discount can be compared with the line
        // exactly as it was.
        const auto line = w.active().items.front();
        switch (c.ask) {
        case Ask::chequePercent: w.discounts->add(GroceryChequeDiscountEvent{10, DiscountType::percent}); break;
        case Ask::chequeSum: w.discounts->add(GroceryChequeDiscountEvent{1500, DiscountType::amount}); break;
        case Ask::linePercent: w.discounts->add(GroceryLineDiscountEvent{chequeId, QStringLiteral("cheese"), 10, DiscountType::percent}); break;
        case Ask::linePrice: w.discounts->add(GroceryLineDiscountEvent{chequeId, QStringLiteral("cheese"), 800, DiscountType::amount}); break;
        // The cheque has no discount to begin with, so what this case proves is that asking for
        // none raises no refusal without the right.
        case Ask::chequeNone: w.discounts->add(GroceryChequeDiscountEvent{0, DiscountType::none}); break;
        case Ask::lineUnchanged:
            // The sheet offered no discount: its answer carries the line's own (none, at 0 percent).
            w.controllers().applyProductSheetResult(ProductSheetResponse{3, 0, DiscountType::percent, 0, false, 0}, chequeId,
                                            QStringLiteral("cheese"));
            break;
        }
        w.settle();
        const auto& after = w.active();
        const auto& unit = after.items.front().discountUnit;
        // The unit is optional text. "amount" counts as a discount by itself, any other unit only
        // with a percentage above zero: percent at 10 counts, while percent at 0, as the unchanged
        // sheet answers, does not.
        const bool lineDiscounted = unit && !unit->isEmpty() && *unit != u"none" &&
                                    (*unit == u"amount" || valueOf(after.items.front().discountPercent) > 0);
        EXPECT_EQ(after.discountType != DiscountType::none || lineDiscounted, c.discounted);
        const auto errors = w.errors();
        // Counting, instead of only searching, also catches a refusal that is reported twice for
        // one event.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), GroceryError::manualDiscountNotAllowed), c.refused ? 1 : 0);
        if (c.refused) {
            // The whole line is compared, not just its discount fields, so a refused event may not
            // alter anything else on it.
            EXPECT_EQ(w.active().items.front(), line) << "the line was changed";
            EXPECT_EQ(w.active().discountType, DiscountType::none);
        }
        // The sheet's new quantity must have arrived. Without this check the case would also pass
        // if the whole answer had been dropped for want of the right.
        if (c.ask == Ask::lineUnchanged) EXPECT_DOUBLE_EQ(quantityOf(w.active(), QStringLiteral("cheese")), 3);
    }
}

}  // namespace
}  // namespace marvo::test::permission_gates_test
