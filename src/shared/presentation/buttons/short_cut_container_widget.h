#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace marvo {

// A keyboard key cap (24 × 24, 2-pixel frame) naming the key that triggers an action.
class ShortCutContainerWidget : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString label;
        QColor borderColor;
        std::optional<QColor> textColor;
    };
    explicit ShortCutContainerWidget(QWidget* parent = nullptr);
    ShortCutContainerWidget(Params params, QWidget* parent = nullptr);
    void setParams(Params params);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Params _p;
};

}  // namespace marvo
