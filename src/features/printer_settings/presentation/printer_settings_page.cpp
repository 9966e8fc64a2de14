#include "features/printer_settings/presentation/printer_settings_page.h"

#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "shared/presentation/buttons/custom_button.h"
#include "core/shared_ui/styles/app_colors.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo {

namespace {

QLabel* caption(const char* key, QWidget* parent, int pointSize = 11, bool bold = false) {
    auto* label = new QLabel(l10n(key), parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

constexpr ReceiptPrintMode modes[] = {ReceiptPrintMode::always, ReceiptPrintMode::never, ReceiptPrintMode::ask};
const char* const modeLabels[] = {"RECEIPT_PRINT_ALWAYS", "RECEIPT_PRINT_NEVER", "RECEIPT_PRINT_ASK"};

}  // namespace

PrinterSelect::PrinterSelect(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption("PRINT_PRINTER", this));
    _field = new QComboBox(this);
    _field->setMinimumHeight(40);
    _field->setPlaceholderText(l10n("PRINT_PRINTER_HINT"));
    _none = caption("PRINT_NO_PRINTERS", this);
    _none->setMinimumHeight(40);
    _none->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #D0D5DD; border-radius: 8px; padding: 8px; color: #667085; }"));
    layout->addWidget(_field);
    layout->addWidget(_none);
    connect(_field, &QComboBox::activated, this, [this](int index) {
        const QString url = _field->itemData(index).toString();
        if (!url.isEmpty()) Q_EMIT picked(url);
    });
}

void PrinterSelect::render(const std::vector<PrinterDeviceEntity>& printers, const std::optional<QString>& url,
                           bool enabled) {
    _none->setVisible(printers.empty());
    _field->setVisible(!printers.empty());
    const QSignalBlocker block(_field);
    _field->clear();
    for (const PrinterDeviceEntity& printer : printers) _field->addItem(printer.name, printer.url);
    _field->setCurrentIndex(url ? _field->findData(*url) : -1);
    _field->setEnabled(enabled);
}

PaperSizeSelect::PaperSizeSelect(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption("PRINT_RECEIPT_SIZE", this));
    _field = new QComboBox(this);
    _field->setMinimumHeight(40);
    layout->addWidget(_field);
    connect(_field, &QComboBox::activated, this, [this](int index) { Q_EMIT picked(_field->itemData(index).toInt()); });
}

void PaperSizeSelect::render(const std::vector<int>& widths, int chosen, bool enabled) {
    const QSignalBlocker block(_field);
    _field->clear();
    const auto label = [](int mm) {
        return Localization::text(QStringLiteral("PRINT_SIZE_MM"), {{QStringLiteral("size"), QString::number(mm)}});
    };
    for (int width : widths) _field->addItem(label(width), width);
    // The chosen width is shown also when it is not offered.
    if (_field->findData(chosen) < 0) _field->addItem(label(chosen), chosen);
    _field->setCurrentIndex(_field->findData(chosen));
    _field->setEnabled(enabled);
}

DemoReceiptPreview::DemoReceiptPreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(300, 420);
    auto* scroll = new QScrollArea(this);
    scroll->setGeometry(rect());
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: #F2F4F7; border: 1px solid #E4E7EC; border-radius: 8px; }"));
    _picture = new QLabel(scroll);
    _picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _picture->setWordWrap(true);
    _picture->setMargin(12);
    scroll->setWidget(_picture);
    render(std::nullopt, false);
}

void DemoReceiptPreview::render(const std::optional<QByteArray>& pdf, bool failed) {
    if (failed) {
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
    if (_shown == pdf) return;
    _shown = pdf;
    QByteArray bytes = *pdf;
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
    const QSize pixels = (points * 2).toSize();
    // The page has no background of its own: paper is white.
    QImage page(pixels, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, document.render(0, pixels));
    }
    _picture->setText({});
    _picture->setPixmap(QPixmap::fromImage(page.scaledToWidth(std::min(page.width(), width() - 40), Qt::SmoothTransformation)));
}

QString DemoReceiptPreview::shownText() const { return _picture->text(); }

ReceiptPrintModePreferences::ReceiptPrintModePreferences(PrinterSettingsRepository& repository, QWidget* parent)
    : QWidget(parent), _cubit(std::make_unique<ReceiptPrintModeCubit>(repository)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption("RECEIPT_PRINT_AFTER_SALE", this));
    _field = new QComboBox(this);
    _field->setMinimumHeight(40);
    for (const char* label : modeLabels) _field->addItem(l10n(label));
    layout->addWidget(_field);
    _retry = new QPushButton(l10n("RECEIPT_PRINT_RETRY"), this);
    _retry->setFlat(true);
    layout->addWidget(_retry);
    connect(_field, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= 3) return;
        startDetached(_cubit->select(modes[index]), QStringLiteral("ReceiptPrintModePreferences: select"));
    });
    connect(_retry, &QPushButton::clicked, this,
            [this] { startDetached(_cubit->load(), QStringLiteral("ReceiptPrintModePreferences: retry")); });
    _last = _cubit->state();
    render(_last, _last);
    _states = _cubit->stream().listen([this](const ReceiptPrintModeState& state) {
        render(state, _last);
        _last = state;
    });
    startDetached(_cubit->load(), QStringLiteral("ReceiptPrintModePreferences: load"));
}

void ReceiptPrintModePreferences::render(const ReceiptPrintModeState& state, const ReceiptPrintModeState& previous) {
    const QSignalBlocker block(_field);
    _field->setCurrentIndex(state.mode);
    _field->setEnabled(!state.isLoading && !state.isSaving);
    _retry->setVisible(state.isLoading && !state.failureKey.isEmpty());
    if (!state.failureKey.isEmpty() && state.failureKey != previous.failureKey)
        AppFlashBar::show(window(), l10n(state.failureKey), FlashBarType::error);
}

PrinterSettingsPage::PrinterSettingsPage(PrinterSettingsRepository& repository, AppSettingsCubit* appSettings,
                                         QWidget* parent)
    : QWidget(parent), _cubit(std::make_unique<PrinterSettingsCubit>(repository)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("printerSettingsBody"));
    body->setStyleSheet(QStringLiteral("#printerSettingsBody { background: white; }"));
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(24);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(32, 0, 32, 0);
    header->addWidget(caption("EQUIPMENT_SETTINGS_TITLE", body, 20, true), 1);
    _refresh = new CustomButton({.text = l10n("PRINT_REFRESH_PRINTERS"),
                                 .onPressed = [this] { startDetached(_cubit->loadPrinters(), QStringLiteral("PrinterSettingsPage: refresh")); },
                                 .color = QColor(0xF2, 0xF4, 0xF7),
                                 .textColor = QColor(0x10, 0x18, 0x28),
                                 .height = 40,
                                 .fontSize = 14},
                                body);
    header->addWidget(_refresh);
    layout->addLayout(header);
    layout->addWidget(new SettingsDivider(body));

    auto* receipts = new QWidget(body);
    auto* receiptsLayout = new QVBoxLayout(receipts);
    receiptsLayout->setContentsMargins(0, 0, 0, 0);
    auto* choosers = new QHBoxLayout();
    _receiptPrinter = new PrinterSelect(receipts);
    _paperSize = new PaperSizeSelect(receipts);
    _paperSize->setFixedWidth(180);
    choosers->addWidget(_receiptPrinter, 1, Qt::AlignTop);
    choosers->addWidget(_paperSize, 0, Qt::AlignTop);
    receiptsLayout->addLayout(choosers);
    _printMode = new ReceiptPrintModePreferences(repository, receipts);
    receiptsLayout->addWidget(_printMode);
    layout->addWidget(new SettingsSectionRow(l10n("PRINT_RECEIPTS_SECTION"), receipts, body));
    layout->addWidget(new SettingsDivider(body));

    auto* demo = new QWidget(body);
    auto* demoLayout = new QVBoxLayout(demo);
    demoLayout->setContentsMargins(0, 0, 0, 0);
    _preview = new DemoReceiptPreview(demo);
    demoLayout->addWidget(_preview);
    _testPrint = new CustomButton({.text = l10n("PRINT_TEST"),
                                   .onPressed = [this] { startDetached(_cubit->printDemoReceipt(), QStringLiteral("PrinterSettingsPage: test print")); },
                                   .color = QColor::fromRgba(AppColors::primary),
                                   .textColor = Qt::white,
                                   .width = 300,
                                   .height = 44,
                                   .fontSize = 14},
                                  demo);
    demoLayout->addWidget(_testPrint);
    layout->addWidget(new SettingsSectionRow(l10n("PRINT_DEMO_RECEIPT"), demo, body));
    layout->addWidget(new SettingsDivider(body));

    _priceTagPrinter = new PrinterSelect(body);
    layout->addWidget(new SettingsSectionRow(l10n("PRICE_TAG_PRINT_TITLE"), _priceTagPrinter, body));
    if (appSettings) {
        layout->addWidget(new SettingsDivider(body));
        _scale = new SettingToggleCard(l10n("CHECKOUT_SCALES"), l10n("CHECKOUT_SCALES_DESCRIPTION"),
                                       appSettings->state().settings.readScaleWeight, [appSettings](bool value) {
                                           startDetached(appSettings->setReadScaleWeight(value),
                                                         QStringLiteral("PrinterSettingsPage: scale weight"));
                                       },
                                       body);
        layout->addWidget(new SettingsSectionRow(l10n("SCALE_WEIGHT"), _scale, body));
        // Rebuilt only when the switch's own setting changes.
        _appSettings = appSettings->stream().listen([this, shown = appSettings->state().settings.readScaleWeight](
                                                        const AppSettingsState& state) mutable {
            if (state.settings.readScaleWeight == shown) return;
            shown = state.settings.readScaleWeight;
            _scale->setValue(shown);
        });
    }
    layout->addStretch(1);

    connect(_receiptPrinter, &PrinterSelect::picked, this, [this](const QString& url) {
        startDetached(_cubit->selectReceiptPrinter(url), QStringLiteral("PrinterSettingsPage: receipt printer"));
    });
    connect(_priceTagPrinter, &PrinterSelect::picked, this, [this](const QString& url) {
        startDetached(_cubit->selectPriceTagPrinter(url), QStringLiteral("PrinterSettingsPage: price tag printer"));
    });
    connect(_paperSize, &PaperSizeSelect::picked, this, [this](int mm) {
        startDetached(_cubit->selectPaperSize(mm), QStringLiteral("PrinterSettingsPage: paper size"));
    });

    render(_cubit->state());
    _states = _cubit->stream().listen([this](const PrinterSettingsState& state) { render(state); });
    startDetached(_cubit->init(), QStringLiteral("PrinterSettingsPage: init"));
}

PrinterSettingsPage::~PrinterSettingsPage() { _cubit->close(); }

void PrinterSettingsPage::render(const PrinterSettingsState& state) {
    const bool enabled = !state.isBusy();
    CustomButton::Params refresh = _refresh->params();
    refresh.isDisabled = !enabled;
    _refresh->setParams(refresh);
    _receiptPrinter->render(state.printers, state.receiptPrinterUrl, enabled);
    _priceTagPrinter->render(state.printers, state.priceTagPrinterUrl, enabled);
    _paperSize->render(state.paperSizesMm, state.paperSizeMm, enabled);
    _preview->render(state.preview, state.previewFailed);
    CustomButton::Params test = _testPrint->params();
    test.text = l10n(state.isPrinting ? "PRINT_SENDING" : "PRINT_TEST");
    test.isDisabled = !enabled || !state.receiptPrinterUrl;
    _testPrint->setParams(test);
    if (!state.failureKey.isEmpty()) AppFlashBar::show(window(), l10n(state.failureKey), FlashBarType::error);
}

}  // namespace marvo
