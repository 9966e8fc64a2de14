/*
 * Shows modal sheets over a given widget and turns the way they close into a result. A sheet is
 * passed to showDialogCustom(), whose task yields a code once one of the sheet's handlers calls
 * closeDialogOf(). askConfirmation() reduces that code to a bool for the two public questions,
 * while the scale notice drops it.
 */
#include "features/quick_sale/presentation/confirm_sheets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

// The confirming button and the Enter keys close with this code, and cancelling closes with 0. The
// value must stay different from 0, or a cancel would read as a yes.
constexpr int kConfirmAnswer = 1;

QCoro::Task<bool> askConfirmation(QWidget* over, const char* title, const char* text, const char* cancel, const char* confirm) {
    auto* sheet = new QuickSaleConfirmSheet(l10n(title), l10n(text), l10n(cancel), l10n(confirm));
    auto shown = showDialogCustom(over, sheet);
    const int code = co_await std::move(shown);
    // Compared with the one confirming code, so a sheet closed with any other code counts as a
    // refusal and nothing is deleted.
    co_return code == kConfirmAnswer;
}

}  // namespace

QuickSaleConfirmSheet::QuickSaleConfirmSheet(const QString& title, const QString& text, const QString& cancel,
                                             const QString& confirm, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickSaleConfirmSheet"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(768);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("question"), AppColors::color(AppColors::error), 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* heading = styledText(title, TextStyle::sectionTitle, Tone::strong);
    auto* body = styledText(text, TextStyle::body, Tone::normal);
    for (auto* l : {heading, body}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    // The button handlers hold a QPointer, which turns null once the sheet is destroyed, so a late
    // click does nothing instead of closing through a dangling pointer.
    QPointer<QWidget> self(this);
    auto* no = button(cancel, ButtonKind::secondary, [self] {
        if (self) closeDialogOf(self, 0);
    });
    no->setObjectName(QStringLiteral("quickSaleConfirmCancel"));
    auto* yes = button(confirm, ButtonKind::primary, [self] {
        if (self) closeDialogOf(self, kConfirmAnswer);
    });
    yes->setObjectName(QStringLiteral("quickSaleConfirmYes"));
    layout::Column{icon, heading, body, layout::Row{layout::Cell{no, 1}, layout::Cell{yes, 1}}.spacing(Space::m)}
        .spacing(Space::l)
        .margins(Space::xxl)
        .attachTo(this);
}

// Moves the focus to the sheet itself when it appears, because keyPressEvent() gets keys only
// while the focus is in the sheet.
void QuickSaleConfirmSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

// Key_Return is the main Enter key and Key_Enter the one on the keypad, so both are checked. Other
// keys are accepted here, which stops them from travelling on to parent widgets.
void QuickSaleConfirmSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return closeDialogOf(this, kConfirmAnswer);
    if (event->key() == Qt::Key_Escape) return closeDialogOf(this, 0);
    event->accept();
}

ScaleDisconnectedNotice::ScaleDisconnectedNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scaleDisconnectedNotice"));
    setFixedWidth(768);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("close"), AppColors::color(AppColors::error), 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* heading = styledText(l10n("SCALES_DISCONNECTED_DIALOG_TITLE"), TextStyle::sectionTitle, Tone::strong);
    auto* body = styledText(l10n("SCALES_DISCONNECTED_DIALOG_DESCRIPTION"), TextStyle::body, Tone::normal);
    for (auto* l : {heading, body}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    QPointer<QWidget> self(this);
    auto* ok = button(l10n("SCALES_GOT_IT"), ButtonKind::primary, [self] {
        // The code carries no meaning here, since showScaleDisconnected() ignores it.
        if (self) closeDialogOf(self, 0);
    });
    layout::Column{icon, heading, body, ok}.spacing(Space::l).margins(Space::xxl).attachTo(this);
}

QCoro::Task<> showScaleDisconnected(QWidget* over) {
    auto shown = showDialogCustom(over, new ScaleDisconnectedNotice);
    co_await std::move(shown);
}

// Not a coroutine itself: it hands on the task of askConfirmation(). The key pointers stay valid
// while that task waits, as string literals live for the whole program.
QCoro::Task<bool> confirmLineDeletion(QWidget* over) {
    return askConfirmation(over, "GROCERY_DELETE_ITEM_TITLE", "GROCERY_DELETE_ITEM_DESCRIPTION", "EXIT_CASHBOX_CANCEL",
               "APPLICATIONS_DELETE_CONFIRM");
}

QCoro::Task<bool> confirmChequeClearing(QWidget* over) {
    return askConfirmation(over, "GROCERY_CLEAR_CART_TITLE", "GROCERY_CLEAR_CART_DESCRIPTION", "NO_CANCEL", "GROCERY_CLEAR_CART_CONFIRM");
}

}  // namespace marvo
