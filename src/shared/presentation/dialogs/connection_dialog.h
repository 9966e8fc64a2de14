#pragma once

#include <qcoro/qcorotask.h>

#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo {

// What an action that needs the back office shows instead while the device is offline: the
// notice "DEBT_OFFLINE_TITLE" / "DEBT_OFFLINE_DESCRIPTION" with its one button "DEBT_CLOSE".
class ActionRequiresInternetConnectionDialog : public CommonAlertDialog {
    Q_OBJECT
public:
    explicit ActionRequiresInternetConnectionDialog(QWidget* parent = nullptr);
};

// Shows the dialog over `context` and ends when it closes.
QCoro::Task<> showActionRequiresInternetConnectionDialog(QWidget* context);

}  // namespace marvo
