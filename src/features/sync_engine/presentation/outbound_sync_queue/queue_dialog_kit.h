#pragma once

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

class QBoxLayout;

namespace marvo {

// The standard modal dialog of the queue's conversations: a title, a body and a row of buttons,
// each named after its text key. Answers the pressed button's code; 0 when dismissed.
class QueueChoiceDialog : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString key;
        int code = 0;
    };
    QueueChoiceDialog(QWidget* parent, const QString& titleKey, std::vector<Button> buttons, int width = 460);
    [[nodiscard]] QBoxLayout* body() const { return _body; }
    // Adds a wrapped line of text; its object name is `name` when given.
    void addText(const QString& text, const QString& name = {});

private:
    QBoxLayout* _body = nullptr;
};

// Title, description, "COMMON_CANCEL" and "COMMON_CONFIRM"; true only for the confirmation.
QCoro::Task<bool> confirmQueueAction(QWidget* context, QString description, QString titleKey);

}  // namespace marvo
