// What the cashier's rights open on the quick-sale page: the cheque-discount section
// ("manual-discount"), and the choices of the unknown-barcode flow ("product-create"; "product-edit"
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

PermissionEntity right(bool active) {
    PermissionEntity p;
    p.isActive = active;
    return p;
}

void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QStringList notices(const QWidget& window) {
    QStringList told;
    for (auto* bar : window.findChildren<AppFlashBar*>()) told << bar->message();
    return told;
}

// The unknown-barcode dialog shown over `window`. It is no QObject of its own type: found among
// the widgets by its C++ type.
UnknownBarcodeDialog* openDialog(const QWidget& window) {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || (top != &window && top->parentWidget() != &window)) continue;
        for (auto* widget : top->findChildren<QWidget*>())
            if (auto* dialog = dynamic_cast<UnknownBarcodeDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

QCoro::Task<std::optional<SaleProductEntity>> noCard(QWidget*, QString, QString) { co_return std::nullopt; }

TEST(QuickSaleRights, theChequeDiscountSectionOpensOnlyWithManualDiscount) {
    struct Case {
        const char* what;
        std::optional<bool> manualDiscount;  // none: the cashier has no such right at all
        bool opens;
    };
    const Case cases[] = {
        {"granted", true, true},
        {"switched off", false, false},
        {"not held", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickSalePageWorld t;
        t.w.open();
        t.w.addProduct(goods("cheese", 10, 100000), 2);
        std::map<QString, PermissionEntity> rights{{QStringLiteral("discount-limit"), right(true)}};
        if (c.manualDiscount) rights[QStringLiteral("manual-discount")] = right(*c.manualDiscount);
        t.w.bloc->add(GrocerySetPermissionsEvent{rights});
        t.open();
        click(t.page->findChild<CustomButton*>(QStringLiteral("grocery_section_discount")));
        t.settle();
        const QString refusal = Localization::text(QStringLiteral("GROCERY_MANUAL_DISCOUNT_NO_ACCESS"));
        if (c.opens) {
            EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::chequeDiscount);
            EXPECT_FALSE(notices(*t.window).contains(refusal));
        } else {
            EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products) << "the discount section opened without the right";
            EXPECT_TRUE(notices(*t.window).contains(refusal)) << notices(*t.window).join(u'|').toStdString();
        }
    }
}

TEST(QuickSaleRights, anUnknownBarcodeOffersCreatingAndLinkingAsTheRightsAllow) {
    struct Case {
        const char* what;
        bool create, edit, multipleBarcodes, online;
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
        t.w.lookups.quickCreate = true;
        t.w.set(QStringLiteral("internetConnection"), c.online ? QStringLiteral("true") : QStringLiteral("false"));
        // The sale page's flow over both product-card sheets, as the route hands it over.
        t.host.unknownBarcode = [](QWidget* over, QString barcode, bool canCreate, bool canLink,
                                   std::function<void(SaleProductEntity, std::optional<QStringList>)> onProduct) {
            UnknownBarcodeFlowArgs args;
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
        t.w.bloc->add(GrocerySetFlagsEvent{true, c.multipleBarcodes});
        t.w.bloc->add(GrocerySetPermissionsEvent{{{QStringLiteral("product-create"), right(c.create)},
                                                  {QStringLiteral("product-edit"), right(c.edit)}}});
        t.open();
        t.w.bloc->add(GroceryAddByBarcodeEvent{QStringLiteral("4600000000000")});
        t.settle();
        UnknownBarcodeDialog* dialog = nullptr;
        if (c.dialog) waitUntil([&] { return (dialog = openDialog(*t.window)) != nullptr; });
        else dialog = openDialog(*t.window);
        ASSERT_EQ(dialog != nullptr, c.dialog);
        if (!dialog) {
            EXPECT_TRUE(notices(*t.window).contains(l10n("PRODUCT_NOT_FOUND_IN_CATALOG")));
            continue;
        }
        EXPECT_EQ(dialog->createButton() != nullptr, c.createOffered);
        EXPECT_EQ(dialog->linkButton() != nullptr, c.linkOffered);
        click(dialog->closeButton());
        t.settle();
    }
}

}  // namespace
}  // namespace marvo::test::permission_gates_test
