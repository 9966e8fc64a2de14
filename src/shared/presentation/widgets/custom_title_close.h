#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace marvo {

// Sheet header: a title and a close button. The button closes the sheet around it without a
// value, or calls `onClose` when given.
class CustomTitleClose : public QWidget {
public:
    explicit CustomTitleClose(const QString& title, std::function<void()> onClose = {}, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* titleLabel() const { return _title; }

private:
    QLabel* _title;
};

}  // namespace marvo
