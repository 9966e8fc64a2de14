/*
 * Asks over a page's window whether to print a receipt and turns the way the dialog closes into a
 * bool; it also shows the flash bar for a receipt that did not print. While the question is
 * awaited, an application-wide event filter tells a scanner's burst from the cashier's own Enter
 * by timing, so a scan cannot confirm the print. A checkout that waits for the answer goes through
 * a wrapper whose local object completes the completer when the coroutine ends, whether by an
 * answer, an exception or destruction.
 */
#include "features/till/public/presentation/receipt_print_question.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "core/services/localization/localization.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/scanner_keys.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo {

namespace {

// While the question stands, the keys a scanner sends to it: the characters of a code are taken
// (they answer nothing), and an Enter at the scanner's pace after them ends the code instead of
// answering "print". An Enter of the cashier's (no characters just before it) reaches the question.
class ScannerKeysAside final : public QObject {
public:
    // The filter sits on the application because a key goes first to the focused widget, here the
    // confirm button; a filter on the dialog alone would see it too late.
    ScannerKeysAside(QWidget* question, ScannedCode scanned) : _question(question), _scanned(std::move(scanned)) {
        qApp->installEventFilter(this);
        _clock.start();
    }
    ~ScannerKeysAside() override { qApp->removeEventFilter(this); }
    ScannerKeysAside(const ScannerKeysAside&) = delete;
    ScannerKeysAside& operator=(const ScannerKeysAside&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* dialog = _question ? _question->window() : nullptr;
        // Only keys for the question's own window are judged. Once the dialog is deleted the
        // QPointer is null and every key passes untouched.
        if (!widget || !dialog || (widget != dialog && !dialog->isAncestorOf(widget))) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool character = scannerCodeCharacter(key);
        if (!enter && !character) return false;
        const qint64 now = _clock.elapsed();
        // With no characters held, an Enter is never at pace, so the starting _lastAt of 0 cannot
        // make an early Enter look scanned.
        const bool atPace = !_code.isEmpty() && now - _lastAt <= kScannerPaceMs;
        if (character) {
            if (!atPace) _code.clear();  // a key long after the last begins another code
            _code += key->text();
            _lastAt = now;
            return true;
        }
        if (!atPace) {
            _code.clear();
            return false;  // the cashier's Enter: it answers
        }
        // The code is emptied before the callback runs, so a second Enter straight after it finds
        // nothing held and reaches the question.
        const QString code = std::exchange(_code, QString());
        if (_scanned) _scanned(code);
        return true;
    }

private:
    QPointer<QWidget> _question;
    ScannedCode _scanned;
    QElapsedTimer _clock;
    qint64 _lastAt = 0;
    QString _code;
};

}  // namespace

QCoro::Task<bool> askToPrintReceipt(QWidget* over, ScannedCode scanned) {
    if (!over) co_return false;
    auto* question = new CommonAlertDialog({.icon = QStringLiteral("question"),
                                            .iconColour = AppColors::primary,
                                            .title = l10n("SALE_PRINT_RECEIPT_QUESTION"),
                                            .cancelText = l10n("SALE_PRINT_RECEIPT_NO"),
                                            .confirmText = l10n("SALE_PRINT_RECEIPT_YES"),
                                            .confirmKind = ButtonKind::primary,
                                            .onConfirm = [](QWidget* dialog) { closeDialogOf(dialog, 1); }});
    question->setObjectName(QStringLiteral("salePrintReceiptQuestion"));
    QPointer<QWidget> confirm = question->confirmButton();
    // Lives in the coroutine frame, so the filter is removed as soon as the question has been
    // answered or the coroutine is destroyed.
    ScannerKeysAside scannerKeys(question, std::move(scanned));
    auto shown = showDialogCustom(over->window(), question);
    if (confirm) confirm->setFocus(Qt::OtherFocusReason);  // the dialog is up by now
    // Only the result 1, which onConfirm passes, means yes; any other way of closing gives false.
    co_return co_await std::move(shown) == 1;
}

void showReceiptNotPrinted(QWidget* over, const QString& failureKey, const std::function<void()>& openPrinterSettings) {
    if (!over || failureKey.isEmpty()) return;
    if (!openPrinterSettings) {
        AppFlashBar::show(over->window(), l10n(failureKey), FlashBarType::error);
        return;
    }
    AppFlashBar::show(over->window(), l10n(failureKey), FlashBarType::error,
                      FlashBarAction{l10n("PRINT_FAILED_OPEN_SETTINGS"), openPrinterSettings});
}

QCoro::Task<> answerPrintQuestion(QWidget* page, const TaskScope& tasks, Completer<bool> answer, ScannedCode scanned) {
    struct Answer {
        Completer<bool> to;
        bool yes = false;
        // Runs on every way out of the coroutine; yes is still false unless the question returned
        // true, so the waiting side gets "no" rather than hanging.
        ~Answer() { to.complete(yes); }
    } given{std::move(answer)};
    auto asking = askToPrintReceipt(page, std::move(scanned));
    given.yes = co_await tasks.guard(std::move(asking));
}

}  // namespace marvo
