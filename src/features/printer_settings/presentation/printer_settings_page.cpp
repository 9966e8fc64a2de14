/*
 * Shows the equipment settings and turns each choice on them into a cubit call. Choosers signal
 * only what the user picks; the page starts the matching coroutine in its task scope, and the new
 * state comes back through render, which refills the choosers with their signals blocked. The
 * print mode chooser runs a cubit of its own over the same repository, so its loading and saving
 * do not lock the rest of the page. The scale switch bypasses both cubits and works on the
 * application settings directly. Widgets are built before any task starts, because render uses
 * them without null checks.
 */
#include "features/printer_settings/presentation/printer_settings_page.h"

#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "features/main_window/public/app_settings_cubit.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo {

namespace {

// `key` is a message key, looked up once here, so the label keeps its wording for as long as it
// lives.
QLabel* caption(const char* key, QWidget* parent, int pointSize = 11, bool bold = false) {
    auto* label = new PlainLabel(l10n(key), parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// The position is shared by both arrays, the chooser's rows and ReceiptPrintModeState::mode: row 1
// is `never` and "RECEIPT_PRINT_NEVER". Reordering one array alone would save a mode other than
// the one shown, and a fourth mode also needs the bound in the chooser's handler raised.
constexpr ReceiptPrintMode modes[] = {ReceiptPrintMode::always, ReceiptPrintMode::never, ReceiptPrintMode::ask};
const char* const modeLabels[] = {"RECEIPT_PRINT_ALWAYS", "RECEIPT_PRINT_NEVER", "RECEIPT_PRINT_ASK"};

}  // namespace

PrinterSelect::PrinterSelect(QWidget* parent) : QWidget(parent) {
    _field = new QComboBox(this);
    _field->setMinimumHeight(40);
    _field->setPlaceholderText(l10n("PRINT_PRINTER_HINT"));
    _none = caption("PRINT_NO_PRINTERS", this);
    _none->setMinimumHeight(40);
    _none->setObjectName(QStringLiteral("PrinterSelectNone"));
    layout::Column{caption("PRINT_PRINTER", this), _field, _none}.spacing(Space::xs).attachTo(this);
    // `activated` fires for the user's choice only, not for setCurrentIndex, so a render can never
    // save a printer by itself. Picking the row that is already current is emitted too.
    connect(_field, &QComboBox::activated, this, [this](int index) {
        const QString url = _field->itemData(index).toString();
        if (!url.isEmpty()) Q_EMIT picked(url);
    });
}

// The list is rebuilt from scratch on each call, so nothing is remembered between renders; the
// field and the "no printers" note are never visible together.
void PrinterSelect::render(const std::vector<PrinterDeviceEntity>& printers, const std::optional<QString>& url,
                           bool enabled) {
    _none->setVisible(printers.empty());
    _field->setVisible(!printers.empty());
    const QSignalBlocker block(_field);
    _field->clear();
    for (const PrinterDeviceEntity& printer : printers) _field->addItem(printer.name, printer.url);
    // Without a url, or with one that is not in the list, the index is -1 and the placeholder is
    // shown. The state keeps its url in that case; only the field looks unchosen.
    _field->setCurrentIndex(url ? _field->findData(*url) : -1);
    _field->setEnabled(enabled);
}

PaperSizeSelect::PaperSizeSelect(QWidget* parent) : QWidget(parent) {
    _field = new QComboBox(this);
    _field->setMinimumHeight(40);
    layout::Column{caption("PRINT_RECEIPT_SIZE", this), _field}.spacing(Space::xs).attachTo(this);
    connect(_field, &QComboBox::activated, this, [this](int index) { Q_EMIT picked(_field->itemData(index).toInt()); });
}

void PaperSizeSelect::render(const std::vector<int>& widths, int chosen, bool enabled) {
    const QSignalBlocker block(_field);
    _field->clear();
    const auto label = [](int mm) {
        return Localization::text(QStringLiteral("PRINT_SIZE_MM"), {{QStringLiteral("size"), QString::number(mm)}});
    };
    // The row carries the bare number as its data, so the handler reads the width from there and
    // the label can be translated freely.
    for (int width : widths) _field->addItem(label(width), width);
    // The chosen width is shown also when it is not offered.
    if (_field->findData(chosen) < 0) _field->addItem(label(chosen), chosen);
    // Must follow the fallback row above, which guarantees a match: widths 80, 72, 58 with 76
    // chosen give a fourth row and index 3.
    _field->setCurrentIndex(_field->findData(chosen));
    _field->setEnabled(enabled);
}

DemoReceiptPreview::DemoReceiptPreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(300, 420);
    auto* scroll = new QScrollArea(this);
    scroll->setGeometry(rect());
    // The label follows the viewport's width, so messages wrap, while a receipt taller than the
    // box scrolls.
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("DemoReceiptScroll"));
    _picture = new PlainLabel(scroll);
    _picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _picture->setWordWrap(true);
    _picture->setMargin(12);
    scroll->setWidget(_picture);
    render(std::nullopt, false);
}

// Failure wins over a PDF that is still present, and a missing PDF shows the ellipsis. `_shown`
// holds the bytes last handed to the drawing part and is the only memory between calls.
void DemoReceiptPreview::render(const std::optional<QByteArray>& pdf, bool failed) {
    if (failed) {
        // Forgetting the bytes matters: if the same PDF comes again after a failure, the equality
        // check below would otherwise return early and leave the failure text up.
        _shown.reset();
        _picture->setPixmap({});
        _picture->setText(l10n("PRINT_PREVIEW_FAILED"));
        return;
    }
    if (!pdf) {
        _shown.reset();
        _picture->setPixmap({});
        _picture->setText(QStringLiteral("…"));
        return;
    }
    // The page renders on every state change, such as a busy flag, so an unchanged PDF is not
    // rasterised again.
    if (_shown == pdf) return;
    // Remembered before parsing, so a document without pages is not parsed again on each render;
    // its failure text simply stays.
    _shown = pdf;
    QByteArray bytes = *pdf;
    // The document reads through this buffer, and the buffer points at `bytes`. Locals are
    // destroyed in reverse order, so both outlive the document as long as they are declared before
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.pageCount() < 1) {
        _picture->setText(l10n("PRINT_PREVIEW_FAILED"));
        return;
    }
    // The roll at its printed width: 2 pixels per point keeps the 8 pt text readable.
    const QSizeF points = document.pagePointSize(0);
    // A page 80 mm wide is about 226.8 pt, which gives 454 pixels; the last step then brings it
    // down to 260.
    const QSize pixels = (points * 2).toSize();
    // The page has no background of its own: paper is white.
    QImage page(pixels, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read for scaling.
        QPainter painter(&page);
        painter.drawImage(0, 0, document.render(0, pixels));
    }
    _picture->setText({});
    // The box is 300 wide, so the limit is 260: the label's two 12-pixel margins and 16 more
    // pixels stay free. A narrower page is not enlarged.
    _picture->setPixmap(QPixmap::fromImage(page.scaledToWidth(std::min(page.width(), width() - 40), Qt::SmoothTransformation)));
}

// Empty while a receipt picture is shown, since a QLabel holds either text or a pixmap; otherwise
// the ellipsis or the failure text.
QString DemoReceiptPreview::shownText() const { return _picture->text(); }

ReceiptPrintModePreferences::ReceiptPrintModePreferences(PrinterSettingsRepository& repository, QWidget* parent)
    : Page(std::make_shared<ReceiptPrintModeCubit>(repository), parent) {
    _field = new QComboBox(this);
    _field->setMinimumHeight(40);
    for (const char* label : modeLabels) _field->addItem(l10n(label));
    _retry = new QPushButton(l10n("RECEIPT_PRINT_RETRY"), this);
    _retry->setFlat(true);
    layout::Column{caption("RECEIPT_PRINT_AFTER_SALE", this), _field, _retry}.spacing(Space::xs).attachTo(this);
    connect(_field, &QComboBox::activated, this, [this](int index) {
        // Keeps the lookup inside `modes`, which has three entries.
        if (index < 0 || index >= 3) return;
        _tasks.start(controller().select(modes[index]), QStringLiteral("ReceiptPrintModePreferences: select"));
    });
    connect(_retry, &QPushButton::clicked, this,
            [this] { _tasks.start(controller().load(), QStringLiteral("ReceiptPrintModePreferences: retry")); });
    _tasks.start(controller().load(), QStringLiteral("ReceiptPrintModePreferences: load"));
    start();
}

void ReceiptPrintModePreferences::render(const ReceiptPrintModeState& state) {
    const QSignalBlocker block(_field);
    _field->setCurrentIndex(state.mode);
    _field->setEnabled(!state.isLoading && !state.isSaving);
    // Both flags are needed. While they are set the chooser above is disabled as well, so a mode
    // that could not be read cannot be overwritten before a retry succeeds.
    _retry->setVisible(state.isLoading && state.loadFailed);
}

void ReceiptPrintModePreferences::onEffect(const PrinterSettingsNotice& notice) {
    AppFlashBar::show(window(), l10n(notice.key), FlashBarType::error);
}

// `appSettings` may be null: the scale section is then not built and `_scale` stays null.
PrinterSettingsPage::PrinterSettingsPage(PrinterSettingsRepository& repository, AppSettingsCubit* appSettings,
                                         QWidget* parent)
    : Page(std::make_shared<PrinterSettingsCubit>(repository), parent) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("printerSettingsBody"));
    _refresh = new CustomButton({.text = l10n("PRINT_REFRESH_PRINTERS"),
                                 .onPressed = [this] { _tasks.start(controller().loadPrinters(), QStringLiteral("PrinterSettingsPage: refresh")); },
                                 .color = AppColors::color(AppColors::slatePanel),
                                 .textColor = AppColors::color(AppColors::slateInk),
                                 .height = 40,
                                 .fontSize = 14});
    _priceTagPrinter = new PrinterSelect;
    layout::Column{
        layout::Row{layout::Cell{caption("EQUIPMENT_SETTINGS_TITLE", body, 20, true), 1}, _refresh}
            .margins(Space::xxxl, Space::none)
            .spacing(Space::xxl),
        new SettingsDivider,
        new SettingsSectionRow(l10n("PRINT_RECEIPTS_SECTION"), receiptsSection(repository)),
        new SettingsDivider,
        new SettingsSectionRow(l10n("PRINT_DEMO_RECEIPT"), demoSection()),
        new SettingsDivider,
        new SettingsSectionRow(l10n("PRICE_TAG_PRINT_TITLE"), _priceTagPrinter),
        appSettings ? new SettingsDivider : nullptr,
        appSettings ? scaleSection(*appSettings) : nullptr,
        layout::stretch,
    }
        .margins(Space::none, Space::xxl)
        .spacing(Space::xxl)
        .attachTo(body);
    layout::Column{layout::scroll(body, true)}.attachTo(this);

    // `_receiptPrinter` and `_paperSize` are assigned inside receiptsSection, which runs while the
    // column above is being built, so these connections cannot move before it.
    connect(_receiptPrinter, &PrinterSelect::picked, this, [this](const QString& url) {
        _tasks.start(controller().selectReceiptPrinter(url), QStringLiteral("PrinterSettingsPage: receipt printer"));
    });
    connect(_priceTagPrinter, &PrinterSelect::picked, this, [this](const QString& url) {
        _tasks.start(controller().selectPriceTagPrinter(url), QStringLiteral("PrinterSettingsPage: price tag printer"));
    });
    connect(_paperSize, &PaperSizeSelect::picked, this, [this](int mm) {
        _tasks.start(controller().selectPaperSize(mm), QStringLiteral("PrinterSettingsPage: paper size"));
    });
    _tasks.start(controller().init(), QStringLiteral("PrinterSettingsPage: init"));
    start();
}

QWidget* PrinterSettingsPage::receiptsSection(PrinterSettingsRepository& repository) {
    _receiptPrinter = new PrinterSelect;
    _paperSize = new PaperSizeSelect;
    _paperSize->setFixedWidth(180);
    _printMode = new ReceiptPrintModePreferences(repository);
    return layout::Column{
        layout::Row{layout::Cell{_receiptPrinter, 1, Qt::AlignTop}, layout::Cell{_paperSize, 0, Qt::AlignTop}}.spacing(
            Space::xs),
        _printMode,
    }
        .spacing(Space::xs)
        .widget();
}

QWidget* PrinterSettingsPage::demoSection() {
    _preview = new DemoReceiptPreview;
    // The width equals the preview's fixed 300, so both line up. The text and the disabled state
    // given here are replaced at each render.
    _testPrint = button(l10n("PRINT_TEST"), ButtonKind::primary,
                        [this] { _tasks.start(controller().printDemoReceipt(), QStringLiteral("PrinterSettingsPage: test print")); },
                        {.width = 300, .height = 44, .fontSize = 14});
    return layout::Column{_preview, _testPrint}.spacing(Space::xs).widget();
}

QWidget* PrinterSettingsPage::scaleSection(AppSettingsCubit& appSettings) {
    // The pointer is copied into the switch's callback, which runs long after this function has
    // returned, so the settings cubit must outlive the page.
    AppSettingsCubit* settings = &appSettings;
    _scale = new SettingToggleCard(l10n("CHECKOUT_SCALES"), l10n("CHECKOUT_SCALES_DESCRIPTION"),
                                   appSettings.state().settings.readScaleWeight, [this, settings](bool value) {
                                       _tasks.start(settings->setReadScaleWeight(value),
                                                    QStringLiteral("PrinterSettingsPage: scale weight"));
                                   });
    // Rebuilt only when the switch's own setting changes.
    _appSettings = appSettings.stream().listen([this, shown = appSettings.state().settings.readScaleWeight](
                                                   const AppSettingsState& state) mutable {
        // `shown` lives inside the mutable lambda and starts with the value the card was built
        // with. Changes to other settings stop here, and a value changed elsewhere still reaches
        // the switch.
        if (state.settings.readScaleWeight == shown) return;
        shown = state.settings.readScaleWeight;
        _scale->setValue(shown);
    });
    return new SettingsSectionRow(l10n("SCALE_WEIGHT"), _scale);
}

void PrinterSettingsPage::render(const PrinterSettingsState& state) {
    // One flag locks everything: saving the paper size, for example, also disables both printer
    // choosers, refresh and test print.
    const bool enabled = !state.isBusy();
    // The parameters are copied, changed and set back, so the label, colours and press handler
    // given at construction survive.
    CustomButton::Params refresh = _refresh->params();
    refresh.isDisabled = !enabled;
    _refresh->setParams(refresh);
    _receiptPrinter->render(state.printers, state.receiptPrinterUrl, enabled);
    _priceTagPrinter->render(state.printers, state.priceTagPrinterUrl, enabled);
    _paperSize->render(state.paperSizesMm, state.paperSizeMm, enabled);
    _preview->render(state.preview, state.previewFailed);
    CustomButton::Params test = _testPrint->params();
    test.text = l10n(state.isPrinting ? "PRINT_SENDING" : "PRINT_TEST");
    // Only the receipt printer counts here; a chosen price-tag printer does not enable the test
    // print.
    test.isDisabled = !enabled || !state.receiptPrinterUrl;
    _testPrint->setParams(test);
}

void PrinterSettingsPage::onEffect(const PrinterSettingsNotice& notice) {
    AppFlashBar::show(window(), l10n(notice.key), FlashBarType::error);
}

}  // namespace marvo
