#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace marvo {

// The export under way: a bar with the share of the sheet built and a cancel button.
class CatalogExportProgress final : public QWidget {
    Q_OBJECT
public:
    explicit CatalogExportProgress(std::function<void()> onCancel, QWidget* parent = nullptr);
    // `share` from 0 to 1.
    void setProgress(double share);
    [[nodiscard]] QProgressBar* bar() const { return _bar; }

private:
    QProgressBar* _bar = nullptr;
    QLabel* _percent = nullptr;
};

}  // namespace marvo
