#pragma once

#include <QApplication>
#include <QWidget>

#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo::test {

// The sale's "print the receipt?" question while it is shown, else null.
inline CommonAlertDialog* shownPrintQuestion() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* question : top->findChildren<CommonAlertDialog*>(QStringLiteral("salePrintReceiptQuestion")))
            if (question->isVisible()) return question;  // one answered waits hidden for its deletion
    return nullptr;
}

}  // namespace marvo::test
