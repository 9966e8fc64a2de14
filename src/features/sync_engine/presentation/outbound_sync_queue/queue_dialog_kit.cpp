#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/localization/localization.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

QueueChoiceDialog::QueueChoiceDialog(QWidget* parent, const QString& titleKey, std::vector<Button> buttons, int width)
    : QDialog(parent) {
    setObjectName(titleKey);
    setWindowTitle(l10n(titleKey));
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(l10n(titleKey), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() + 3);
    big.setBold(true);
    title->setFont(big);
    title->setWordWrap(true);
    layout->addWidget(title);
    _body = new QVBoxLayout();
    layout->addLayout(_body);
    auto* row = new QHBoxLayout();
    row->addStretch();
    for (const Button& b : buttons) {
        auto* button = new QPushButton(l10n(b.key), this);
        button->setObjectName(b.key);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, code = b.code] { done(code); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void QueueChoiceDialog::addText(const QString& text, const QString& name) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!name.isEmpty()) label->setObjectName(name);
    _body->addWidget(label);
}

QCoro::Task<bool> confirmQueueAction(QWidget* context, QString description, QString titleKey) {
    auto* dialog = new QueueChoiceDialog(context ? context->window() : nullptr, titleKey,
                                         {{QStringLiteral("COMMON_CANCEL"), 1}, {QStringLiteral("COMMON_CONFIRM"), 2}});
    dialog->addText(description, QStringLiteral("description"));
    auto showing = awaitDialog(dialog);
    const int answer = co_await showing;
    co_return answer == 2;
}

}  // namespace marvo
