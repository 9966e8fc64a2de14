/*
 * Builds the modal question dialogs of the queue and turns the pressed button into an integer
 * result. The constructor lays out title, body and button row, callers then append text to the
 * body, and the confirmation coroutine shows the dialog and reduces its code to a bool.
 */
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

QueueChoiceDialog::QueueChoiceDialog(QWidget* parent, const QString& titleKey, std::vector<Button> buttons, int width)
    : QDialog(parent) {
    setObjectName(titleKey);
    setWindowTitle(l10n(titleKey));
    setFixedWidth(width);
    auto* title = styledText(l10n(titleKey), TextStyle::sectionTitle, Tone::strong);
    title->setWordWrap(true);
    QBoxLayout* row = nullptr;
    // Must run before the loop below: it fills `_body` and `row`, which are null until then.
    layout::Column{title, layout::Column{}.spacing(Space::xs).into(_body), layout::Row{layout::stretch}.spacing(Space::xs).into(row)}
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(this);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(l10n(b.key));
        button->setObjectName(b.key);
        // Keeps Enter from pressing a button the user did not choose.
        button->setAutoDefault(false);
        // The code is copied because `buttons` is gone once the constructor returns. Codes should
        // be non-zero, since Escape yields 0.
        connect(button, &QPushButton::clicked, this, [this, code = b.code] { done(code); });
        row->addWidget(button);
    }
}

void QueueChoiceDialog::addText(const QString& text, const QString& name) {
    auto* label = new PlainLabel(text, this);
    label->setWordWrap(true);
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
    // Cancel (1) and dismissal (0) both give false.
    co_return answer == 2;
}

}  // namespace marvo
