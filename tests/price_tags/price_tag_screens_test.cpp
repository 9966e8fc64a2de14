/*
 * Lays the generated labels out on one picture, then opens the print dialog in Russian and in
 * English and checks that its text is readable and its controls are not cut off. The labels travel
 * from a print job to PDF bytes, back through a PDF reader and onto the sheet. Templates and
 * choices are held in memory, and the dialog is brought to rest before it is measured, since
 * loading and the switch animation both run on the event loop.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <QTest>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/documents/price_tag_pdf_builder.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printing/data/cups_print_service.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "price_tags/price_tag_fixtures.h"
#include "support/readable_text.h"
#include "support/run_sync.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::test;

// The price-tag dialog readable whole in ru and en (a dialog of its own fixed size, whatever the
// window's); it and the printed sheet as PNG under docs/screens when MARVO_SCREENS_DIR names the folder.
namespace {

// Empty when the variable is unset, so the test checks `written` before it builds a path from
// this.
QString screensDir() { return qEnvironmentVariable("MARVO_SCREENS_DIR"); }

// Long names give the label and the dialog something to wrap. The barcodes have valid check
// digits: for 4780000000014 the weighted sum is 4 + 7*3 + 8 + 1*3 = 36, and 4 more makes 40.
std::vector<PriceTagProductEntity> products() {
    auto juice = shelfProduct(QStringLiteral("Сок яблочный Bliss 1 л"), QStringLiteral("4780000000014"), 18900);
    auto cheese = shelfProduct(QStringLiteral("Сыр Гауда 45% весовой, нарезка"), QStringLiteral("4780000000021"), 129000);
    auto tea = shelfProduct(QStringLiteral("Чай чёрный Ahmad Tea Earl Grey 100 пак."), QStringLiteral("4780000000038"), 42500);
    return {juice, cheese, tea};
}

TEST(PriceTagScreens, sheetAndDialog) {
    const bool written = !qEnvironmentVariableIsEmpty("MARVO_SCREENS_DIR");
    if (written) QDir().mkpath(screensDir());
    Localization::initialize(QStringLiteral("ru"));
    PriceTagPdfJob job{shelfTemplate(), {}, QStringLiteral("shop-1"), QStringLiteral("UZS"), {}};
    // Two copies of each of three products make the six pages expected below.
    for (const auto& product : products()) job.items.push_back({product, 2});
    QByteArray pdf = job.render();
    // The buffer reads from `pdf` and the document reads from the buffer, so both are declared
    // before the document and outlive it.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.pageCount(), 6);
    // Pixels per PDF point; at 72 points to the inch this gives 216 pixels per inch.
    const double scale = 3;
    const QSize label = (document.pagePointSize(0) * scale).toSize();
    // Room for two columns and three rows with 24 pixels around and between them, hence three gaps
    // across and four down. A different page count needs a different grid.
    QImage sheet(2 * label.width() + 3 * 24, 3 * label.height() + 4 * 24, QImage::Format_RGB32);
    sheet.fill(QColor(0xE4, 0xE7, 0xEC));
    QPainter painter(&sheet);
    for (int i = 0; i < document.pageCount(); ++i) {
        // Pages fill the grid row by row: page index 3 gives column 3 % 2 = 1 and row 3 / 2 = 1.
        const QPoint at(24 + (i % 2) * (label.width() + 24), 24 + (i / 2) * (label.height() + 24));
        // White goes under the page first, so that parts the PDF leaves unpainted do not show the
        // grey of the sheet.
        painter.fillRect(QRect(at, label), Qt::white);
        painter.drawImage(at, document.render(i, label));
    }
    painter.end();
    if (written) {
        ASSERT_TRUE(sheet.save(screensDir() + QStringLiteral("/price_tag_sheet.png")));
    }

    AppStyle::install(*qApp);
    CupsPrintService cups;
    PriceTagPrinter printer{cups, nullptr};
    MemoryPriceTagTemplates templates{{shelfTemplate()}};
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(QString::fromLatin1(locale));
        // New for each language, so nothing chosen in the Russian round carries over into the
        // English one.
        MemoryPriceTagChoices choices;
        choices.savedMode = PriceTagQuantityMode::manual;
        PriceTagPrintDialog dialog(templates, &choices, products(), QStringLiteral("shop-1"), QStringLiteral("UZS"),
                                   printer, nullptr);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = dialog.controller().state();
            return s.selected && !s.isLoadingTemplate;
        }));
        dialog.controller().add(PriceTagPrintManualCountChanged{QStringLiteral("2")});
        dialog.controller().add(PriceTagPrintPreviewIndexChanged{1});
        // The quantity switch has slid to "typed count".
        ASSERT_TRUE(waitUntil([&] {
            // Being in the left half is not enough, because the indicator passes through there
            // while still sliding. The wait therefore also asks that none of the switch's own
            // animations is running.
            auto* mode = dialog.findChild<MultiOptionSwitch*>(QStringLiteral("PriceTagQuantityMode"));
            if (!mode) return false;
            const auto moves = mode->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly);
            return mode->indicatorRect().center().x() < mode->width() / 2 &&
                   std::none_of(moves.begin(), moves.end(), [](auto* m) { return m->state() == QAbstractAnimation::Running; });
        }));
        QCoreApplication::processEvents();
        expectReadableAt(dialog, dialog.size());
        // The column of choices scrolls only up and down: none of its controls is cut at its side.
        for (auto* area : dialog.findChildren<QScrollArea*>()) {
            // Without a horizontal scroll bar, content wider than the viewport would have a part
            // nobody can reach. Areas that may scroll sideways are left out of the check.
            if (area->widget() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
                EXPECT_LE(area->widget()->width(), area->viewport()->width()) << area->widget()->metaObject()->className();
            }
        }
        saveScreen(dialog, QStringLiteral("price_tag_dialog_") + QString::fromLatin1(locale));
    }
}

}  // namespace
