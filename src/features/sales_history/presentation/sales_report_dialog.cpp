/*
 * Shows the rendered report beside the pickers and turns each choice into a cubit coroutine
 * started in _tasks. The answers come back as states, from which render refills the pickers, the
 * Print button and the preview, or as effects, which report a failure or close the dialog. render
 * uses the widgets without a check, so the constructor creates them before it starts loading. The
 * dialog closes with 0 on Cancel and with 1 once the job is accepted.
 */
#include "features/sales_history/presentation/sales_report_dialog.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo::sales_history {
namespace {

// The key is the bare number, which the handlers turn back with toInt: 80 gives the key "80" and
// then selectSize(80). Only the label is localized.
Option sizeOption(int mm) {
    return Option{QString::number(mm),
                  Localization::text(QStringLiteral("PRINT_SIZE_MM"), {{QStringLiteral("size"), QString::number(mm)}}), {}};
}

}  // namespace

SalesReportDialog::SalesReportDialog(std::shared_ptr<SalesReportCubit> cubit, QWidget* parent)
    : Page(std::move(cubit), parent) {
    setObjectName(QStringLiteral("salesReportDialog"));
    setFixedSize(800, 480);
    _preview = styledText(QStringLiteral("…"), TextStyle::body, Tone::hint);
    _preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* previewPanel = layout::Column{layout::scroll(_preview)}.margins(Space::l).widget();
    setSurface(previewPanel, Surface::subtle);
    // Both pickers start without options, which arrive with render. render passes the hint, label
    // and handler again, so a change to one of them here is needed there as well.
    _printer = new SearchOption({.hint = l10n("PRINT_PRINTER_HINT"),
                                 .onSelect = [this](const Option& o) { _tasks.start(controller().selectPrinter(o.key),
                                                                                    QStringLiteral("SalesReportDialog: printer")); },
                                 .label = l10n("PRINT_PRINTER")});
    _printer->setObjectName(QStringLiteral("reportPrinter"));
    _size = new SearchOption({.hint = l10n("PRINT_RECEIPT_SIZE"),
                              .onSelect = [this](const Option& o) { _tasks.start(controller().selectSize(o.key.toInt()),
                                                                                 QStringLiteral("SalesReportDialog: width")); },
                              .label = l10n("PRINT_RECEIPT_SIZE")});
    _size->setObjectName(QStringLiteral("reportWidth"));
    auto* cancel = button(l10n("PRINT_CANCEL"), ButtonKind::secondary, [this] { closeDialogOf(this, 0); });
    // The press is not filtered here; printReport itself ignores one that comes while a job runs.
    _print = button(l10n("PRINT_BUTTON"), ButtonKind::primary,
                    [this] { _tasks.start(controller().printReport(), QStringLiteral("SalesReportDialog: print")); });
    _print->setObjectName(QStringLiteral("reportPrint"));
    auto* side = layout::Column{
        styledText(l10n("PRINT_TITLE"), TextStyle::sectionTitle, Tone::strong),
        styledText(Localization::text(QStringLiteral("PRINT_PAGES"), {{QStringLiteral("count"), QStringLiteral("1")}}),
                   TextStyle::bodySmall, Tone::normal),
        _printer,
        _size,
        layout::stretch,
        layout::Row{layout::Cell{cancel, 1}, layout::Cell{_print, 1}}.spacing(Space::m),
    }.spacing(Space::m).widget();
    layout::Row{layout::Cell{previewPanel, 2}, layout::Cell{side, 1}}.margins(Space::xxl).spacing(Space::xxl).attachTo(this);
    _tasks.start(controller().load(), QStringLiteral("SalesReportDialog: load"));
    start();
}

// The tasks run on the cubit, so they are ended before it is closed. Both steps belong in the
// body, where the members still exist.
SalesReportDialog::~SalesReportDialog() {
    _tasks.end();
    controller().close();
}

void SalesReportDialog::render(const SalesReportState& state) {
    std::vector<Option> printers;
    // The url is the key because selectPrinter looks the printer up by it; names are only shown.
    for (const Printer& p : state.printers) printers.push_back(Option{p.url, p.name, {}});
    std::optional<Option> chosen;
    // Without a selected printer the option stays empty, and the picker is given no initial
    // choice.
    if (state.selectedPrinter) chosen = Option{state.selectedPrinter->url, state.selectedPrinter->name, {}};
    _printer->update({.hint = l10n("PRINT_PRINTER_HINT"),
                      .initial = chosen,
                      .options = printers,
                      .onSelect = [this](const Option& o) { _tasks.start(controller().selectPrinter(o.key),
                                                                         QStringLiteral("SalesReportDialog: printer")); },
                      .label = l10n("PRINT_PRINTER")});
    std::vector<Option> sizes;
    for (int mm : state.sizes) sizes.push_back(sizeOption(mm));
    _size->update({.hint = l10n("PRINT_RECEIPT_SIZE"),
                   .initial = sizeOption(state.selectedSize),
                   .options = sizes,
                   .onSelect = [this](const Option& o) { _tasks.start(controller().selectSize(o.key.toInt()),
                                                                      QStringLiteral("SalesReportDialog: width")); },
                   .label = l10n("PRINT_RECEIPT_SIZE")});
    // The button shows loading for as long as isPrinting holds, which after an accepted job means
    // until the dialog is gone.
    auto p = _print->params();
    p.isLoading = state.isPrinting;
    _print->setParams(p);
    showPdf(state.pdf);
}

void SalesReportDialog::showPdf(const std::optional<QByteArray>& pdf) {
    // render calls this for every state, so bytes already shown are not rasterized again. A state
    // without a report keeps what the label has.
    if (!pdf || _shown == pdf) return;
    // Noted before parsing, so bytes that yield no page are not tried again with each state.
    _shown = pdf;
    // QBuffer needs a byte array it can point to for its whole life. The order of these locals
    // matters too: the document is destroyed first, while the buffer it reads from still exists.
    QByteArray bytes = *pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.pageCount() < 1) return;
    // Two pixels a point keep the small print of the roll readable.
    const QSize pixels = (document.pagePointSize(0) * 2).toSize();
    QImage page(pixels, QImage::Format_RGB32);
    // A PDF page can render with a transparent background, so the image is made white first.
    page.fill(Qt::white);
    {
        // The block ends the painter before the image is scaled.
        QPainter painter(&page);
        painter.drawImage(0, 0, document.render(0, pixels));
    }
    _preview->setText({});
    // Caps the width at 400 pixels and never enlarges: a page 227 points wide is drawn at 454 and
    // shrunk to 400, one 164 points wide stays at 328.
    _preview->setPixmap(QPixmap::fromImage(page.scaledToWidth(std::min(page.width(), 400), Qt::SmoothTransformation)));
}

// A failure leaves the dialog open with the choices intact, so the cashier can try another
// printer.
void SalesReportDialog::onEffect(const SalesReportEffect& effect) {
    if (std::holds_alternative<ReportPrintFailed>(effect))
        AppFlashBar::show(this, l10n("PRINT_REPORT_FAILED"), FlashBarType::error);
    if (std::holds_alternative<ReportPrinted>(effect)) closeDialogOf(this, 1);
}

}  // namespace marvo::sales_history
