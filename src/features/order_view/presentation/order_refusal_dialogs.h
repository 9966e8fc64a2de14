#pragma once

#include <qcoro/qcorotask.h>

#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo::order_view {

// Why a sale whose debt has repayments is not deleted: "DEBT_CANNOT_DELETE_ORDER_TITLE" /
// "DEBT_CANNOT_DELETE_ORDER_DESCRIPTION" with its one button "DEBT_CLOSE".
class CannotDeleteOrderWithParitallyPayedDebt : public CommonAlertDialog {
    Q_OBJECT
public:
    explicit CannotDeleteOrderWithParitallyPayedDebt(QWidget* parent = nullptr);
};

// Shows the dialog over `context` and ends when it closes.
QCoro::Task<> showCannotDeleteOrderWithParitallyPayedDebt(QWidget* context);

}  // namespace marvo::order_view
