#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/presentation/page.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/scales/presentation/scales_upload_bloc.h"

class QLabel;
class QProgressBar;

namespace marvo {

class CustomButton;
class ScalesIpField;
class ScalesPinField;
class ScalesPortField;

// How the dialog ended: the dialog's result code carries it (0: cancelled or removed).
struct ScalesUploadProgressDialogResult {
    bool uploadFinished = false;
    bool connectionFailed = false;
    [[nodiscard]] int code() const { return uploadFinished ? 1 : connectionFailed ? 2 : 0; }
    [[nodiscard]] static ScalesUploadProgressDialogResult fromCode(int code) { return {code == 1, code == 2}; }
};

struct ScalesUploadErrorBlock {
    QString text;
    std::optional<QString> accent;
};

// An icon, a title, one centred paragraph of blocks (accents on their own line in the highlight
// colour) and the actions one under another.
class ScalesUploadErrorView : public QWidget {
    Q_OBJECT
public:
    ScalesUploadErrorView(const QString& icon, QRgb iconColor, const QString& title,
                          const std::vector<ScalesUploadErrorBlock>& blocks, const std::vector<QWidget*>& actions,
                          QWidget* parent = nullptr);
    [[nodiscard]] static QString paragraphHtml(const std::vector<ScalesUploadErrorBlock>& blocks);
};

class ScalesUploadSuccessView : public QWidget {
    Q_OBJECT
public:
    ScalesUploadSuccessView(std::function<void()> onContinue, QWidget* parent = nullptr);
    void setTotal(int total);
    // The translated count line split at the marker, the total highlighted.
    [[nodiscard]] static QString countHtml(int total);
    [[nodiscard]] QLabel* countLabel() const { return _count; }

private:
    QLabel* _count;
};

// The progress of one upload to a label scale, its error views and the success view.
class ScalesUploadProgressDialog : public Page<ScalesUploadBloc> {
    Q_OBJECT
public:
    struct Params {
        QString host;
        QString port;
        QString pin;
        ScalableProductLoader loader;
        std::function<void()> onSuccess;
        std::function<void()> closeSheet;
        std::shared_ptr<ShtrihScalesRepository> repository;
    };
    explicit ScalesUploadProgressDialog(Params params, QWidget* parent = nullptr);
    ~ScalesUploadProgressDialog() override;

    [[nodiscard]] ScalesUploadBloc& bloc() { return controller(); }
    // The percentage (cut, not rounded) and the detail line of a progress state.
    [[nodiscard]] static int percentOf(int uploaded, int total);
    [[nodiscard]] QString detailLine(int uploaded, int total, qint64 nowMs) const;
    [[nodiscard]] QString currentView() const;

Q_SIGNALS:
    void closed(int resultCode);

protected:
    void render(const ScalesUploadState& state) override;
    void onEffect(const ScalesUploadEffect& effect) override;

private:
    void closeWith(ScalesUploadProgressDialogResult result);
    void retry();
    QWidget* buildProgressView();
    QWidget* buildConnectionLostView();
    QWidget* buildNotConnectedView();
    QWidget* buildInvalidProductsView(const QString& message);

    Params _p;
    layout::NamedStack* _stack = nullptr;
    QWidget* _progressView = nullptr;
    QWidget* _lostView = nullptr;
    QWidget* _refusedView = nullptr;
    QWidget* _productsView = nullptr;  // built for each refused product list
    ScalesUploadSuccessView* _successView = nullptr;
    QProgressBar* _bar = nullptr;
    QLabel* _percent = nullptr;
    QLabel* _detail = nullptr;
    ScalesIpField* _ip = nullptr;
    ScalesPortField* _portField = nullptr;
    ScalesPinField* _pinField = nullptr;
    std::array<bool, 4> _octetErrors{};
    bool _portError = false;
    std::optional<qint64> _firstProgressAtMs;
    int _firstProgressUploaded = 0;
    bool _sheetClosed = false;
};

}  // namespace marvo
