#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/async/completer.h"
#include "core/presentation/task_scope.h"

class QWidget;

namespace marvo {

// "Print the receipt?" over the window of `over`: true prints. Enter prints (the confirm has the
// focus); Escape and the close mark do not.
QCoro::Task<bool> askToPrintReceipt(QWidget* over);

// The same question for a checkout that waits on `answer`: it gets its answer however the asking
// ends (no print when `tasks`, the page's work, ends first).
QCoro::Task<> answerPrintQuestion(QWidget* page, const TaskScope& tasks, Completer<bool> answer);

// A receipt that did not print, said over the window of `over` with the way to the printer
// settings (`openPrinterSettings`; none: no way offered).
void showReceiptNotPrinted(QWidget* over, const QString& failureKey, const std::function<void()>& openPrinterSettings);

}  // namespace marvo
