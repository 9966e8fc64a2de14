#pragma once

#include <QApplication>
#include <QWidget>

#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo::test {

// The sale's "print the receipt?" question while it is shown, else null.
inline CommonAlertDialog* shownPrintQuestion() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* question = top->findChild<CommonAlertDialog*>(QStringLiteral("salePrintReceiptQuestion"))) return question;
    }
    return nullptr;
}

}  // namespace marvo::test
