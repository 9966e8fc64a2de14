#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/async/completer.h"
#include "core/presentation/task_scope.h"

class QWidget;

namespace marvo {

// A code a scanner sent (its characters, without the Enter that ended it).
using ScannedCode = std::function<void(const QString& code)>;

// "Print the receipt?" over the window of `over`: true prints. The cashier's Enter prints (the
// confirm has the focus); Escape and the close mark do not. A scanner's keys are no answer: the
// characters of a code and the Enter that ends it are taken from the question, and each code
// goes to `scanned` (none: dropped).
QCoro::Task<bool> askToPrintReceipt(QWidget* over, ScannedCode scanned = {});

// The same question for a checkout that waits on `answer`: it gets its answer however the asking
// ends (no print when `tasks`, the page's work, ends first). Codes scanned meanwhile go to
// `scanned`.
QCoro::Task<> answerPrintQuestion(QWidget* page, const TaskScope& tasks, Completer<bool> answer, ScannedCode scanned = {});

// A receipt that did not print, said over the window of `over` with the way to the printer
// settings (`openPrinterSettings`; none: no way offered).
void showReceiptNotPrinted(QWidget* over, const QString& failureKey, const std::function<void()>& openPrinterSettings);

}  // namespace marvo
