// The quick sale's line sheet reading the checkout scale over the real serial driver: a pty pair
// stands in for a POS2-M scale. Real time, bounded waits.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include <memory>

#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "packages/mertech_weight_sdk/mertech_frames.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"
#include "pty_scale.h"
#include "quick_sale/quick_sale_page_fixture.h"
#include "scale_frames.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/window_sizes.h"

namespace marvo::test::line_sheet_scale_test {
namespace {

using namespace marvo::mertech_weight_sdk;

// The script sees everything gathered since its last answer, so the ENQ that detection writes
// first gets silence and a status request that arrives in pieces is still recognised. The mass is
// in grams: 1250 is read as 1.25 kg.
PtyScale::Script heldAt(quint32 grams) {
    return [grams](const QByteArray& received) -> QByteArray {
        return received.contains(buildPos2MStatusRequest()) ? pos2m(0, 0x0001, grams) : QByteArray();
    };
}

// A stable weight fills the sheet and reaches the line through APPLY; with the cable pulled the
// page says that no scale answers.
TEST(LineSheetScaleOverSerial, aStableWeightFillsTheSheetAndAPulledCableIsTold) {
    PtyScale scale(heldAt(1250));
    TestPorts ports;
    ports.set({scale.path()});
    std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers{
        std::make_shared<MertechScaleDriver>(std::make_unique<MertechScaleReader>(mertechWorkerFactory(ports.library())))};
    AutoDetectScaleWeightRepository repository(drivers);
    WeightScaleCubit reader(repository);

    QuickSalePageWorld t;
    t.host.settings = t.w.settings.get();
    // The page gets a plain pointer to the cubit. The cubit, its repository and the pty are
    // declared before the page world and so outlive it.
    t.host.scale = &reader;
    t.host.readScaleWeight = []() -> QCoro::Task<bool> { co_return true; };
    SaleProductEntity cheese = goods(QStringLiteral("cheese"), 8, 96000);
    SaleMeasurementUnitEntity kg;
    kg.shortName = QStringLiteral("кг");
    kg.precision = QStringLiteral("0.001");
    cheese.measurementUnit = kg;
    t.w.open();
    t.w.addProduct(cheese);
    t.open();
    t.search().setFocus();
    t.press(Qt::Key_Return);
    CartLineSheet* sheet = sheetOver<CartLineSheet>(*t.window);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->scaleButton()->isVisible());
    tap(sheet->scaleButton());
    // The 15 s bound has to cover detection over the real port as well as the wait for a stable
    // weight. The field shows 1250 g as "1,25", with a decimal comma and no trailing zero.
    ASSERT_TRUE(waitUntil([&] { return sheet->countField()->number() == QStringLiteral("1,25"); }, 15000))
        << sheet->countField()->text().toStdString();
    EXPECT_NEAR(quantityOf(t.w.active(), "cheese"), 1, 1e-9) << "the weight waits for APPLY";
    tap(sheet->applyButton());
    t.settle();
    EXPECT_NEAR(quantityOf(t.w.active(), "cheese"), 1.25, 1e-9);
    // The cubit has to be back in its initial state before the cable goes, so that the second tap
    // starts a new read and does not meet the end of the first one.
    ASSERT_TRUE(waitUntil([&] { return reader.state().status == WeightScaleReadStatus::initial; }, 5000));

    // Both steps are needed: the unplug breaks the open connection, and the empty list leaves the
    // service's re-detection nothing to find.
    scale.unplug();
    ports.set({});
    t.search().setFocus();
    t.press(Qt::Key_Return);
    sheet = sheetOver<CartLineSheet>(*t.window);
    ASSERT_NE(sheet, nullptr);
    tap(sheet->scaleButton());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* d : dialogsOver(*t.window))
                if (d->findChild<ScaleDisconnectedNotice*>()) return true;
            return false;
        },
        20000));
    // A failed reading must leave the quantity applied earlier as it was.
    EXPECT_NEAR(quantityOf(t.w.active(), "cheese"), 1.25, 1e-9);
    for (auto* d : dialogsOver(*t.window)) d->reject();
    t.settle();
    // The reader is closed while the repository, the port list and the pty still exist.
    runSync(reader.closeReader());
}

}  // namespace
}  // namespace marvo::test::line_sheet_scale_test
