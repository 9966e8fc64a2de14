#pragma once

#include <QByteArray>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/printer_settings/domain/entities/printer_device_entity.h"
#include "features/printer_settings/presentation/cubit/printer_settings_cubit.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace marvo {

class AppSettingsCubit;
class CustomButton;
class PrinterSettingsRepository;
class SettingToggleCard;

// A printer chooser: the printers by name, or a note when there are none.
class PrinterSelect : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSelect(QWidget* parent = nullptr);
    void render(const std::vector<PrinterDeviceEntity>& printers, const std::optional<QString>& url, bool enabled);
    [[nodiscard]] QComboBox* field() const { return _field; }
Q_SIGNALS:
    void picked(const QString& url);

private:
    QComboBox* _field;
    QLabel* _none;
};

// The receipt width chooser.
class PaperSizeSelect : public QWidget {
    Q_OBJECT
public:
    explicit PaperSizeSelect(QWidget* parent = nullptr);
    void render(const std::vector<int>& widths, int chosen, bool enabled);
    [[nodiscard]] QComboBox* field() const { return _field; }
Q_SIGNALS:
    void picked(int widthMm);

private:
    QComboBox* _field;
};

// The first page of a PDF as a picture in a fixed box; a loader while there is none.
class DemoReceiptPreview : public QWidget {
public:
    explicit DemoReceiptPreview(QWidget* parent = nullptr);
    void render(const std::optional<QByteArray>& pdf, bool failed);
    [[nodiscard]] QString shownText() const;

private:
    QLabel* _picture;
    std::optional<QByteArray> _shown;
};

// The receipt print mode chooser with its own controller.
class ReceiptPrintModePreferences : public Page<ReceiptPrintModeCubit> {
public:
    explicit ReceiptPrintModePreferences(PrinterSettingsRepository& repository, QWidget* parent = nullptr);
    [[nodiscard]] QComboBox* field() const { return _field; }
    [[nodiscard]] ReceiptPrintModeCubit& cubit() const { return controller(); }

protected:
    void render(const ReceiptPrintModeState& state) override;
    void onEffect(const PrinterSettingsNotice& notice) override;

private:
    QComboBox* _field;
    QPushButton* _retry;
    TaskScope _tasks;
};

// The equipment settings page: receipt printer, width, print mode, demo receipt with test print,
// price-tag printer and, when the application settings are given, the checkout-scale switch.
class PrinterSettingsPage : public Page<PrinterSettingsCubit> {
public:
    explicit PrinterSettingsPage(PrinterSettingsRepository& repository, AppSettingsCubit* appSettings = nullptr,
                                 QWidget* parent = nullptr);

    [[nodiscard]] PrinterSettingsCubit& cubit() const { return controller(); }
    [[nodiscard]] PrinterSelect* receiptPrinter() const { return _receiptPrinter; }
    [[nodiscard]] PrinterSelect* priceTagPrinter() const { return _priceTagPrinter; }
    [[nodiscard]] PaperSizeSelect* paperSize() const { return _paperSize; }
    [[nodiscard]] ReceiptPrintModePreferences* printMode() const { return _printMode; }
    [[nodiscard]] DemoReceiptPreview* preview() const { return _preview; }
    [[nodiscard]] CustomButton* testPrint() const { return _testPrint; }
    [[nodiscard]] SettingToggleCard* scaleSwitch() const { return _scale; }

protected:
    void render(const PrinterSettingsState& state) override;
    void onEffect(const PrinterSettingsNotice& notice) override;

private:
    QWidget* receiptsSection(PrinterSettingsRepository& repository);
    QWidget* demoSection();
    QWidget* scaleSection(AppSettingsCubit& appSettings);

    CustomButton* _refresh;
    PrinterSelect* _receiptPrinter;
    PaperSizeSelect* _paperSize;
    ReceiptPrintModePreferences* _printMode;
    DemoReceiptPreview* _preview;
    CustomButton* _testPrint;
    PrinterSelect* _priceTagPrinter;
    SettingToggleCard* _scale = nullptr;
    Subscription _appSettings;
    TaskScope _tasks;
};

}  // namespace marvo
