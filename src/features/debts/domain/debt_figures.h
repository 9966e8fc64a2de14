#pragma once

#include <QDateTime>
#include <QString>

#include <tsl/ordered_map.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "features/debts/public/client_debt_entities.h"

namespace marvo::debts {

struct ClientDebtStatsEntity {
    Num totalDebtAmount;
    Num totalPaidAmount;
    int totalUniqueClientCount = 0;
    int totalPaidDebts = 0;
    int notPaidDebtsAmount = 0;  // a count of orders
    int totalOverdueClientsCount = 0;  // a count of debts
    Num totalSystemRepaymentAmount;
    Num totalRepaymentAmount;
    tsl::ordered_map<QString, Num> totalRepaymentAmountByType;
    bool operator==(const ClientDebtStatsEntity&) const = default;
};

// Repayments of a page by day ("dd.MM.yyyy", "0" when the time does not read), in encounter order.
using RepaymentsByDay = tsl::ordered_map<QString, std::vector<ClientDebtTransactionEntity>>;

// Whether a debt with this repayment date and these amounts is overdue at `nowUtc`. A due date
// without a time is overdue once that local day has ended; an unreadable one never is.
[[nodiscard]] bool isOverdue(const std::optional<QString>& repaymentDate, double amount, double paid,
                             const QDateTime& nowUtc);

// The status a debt is shown with, told by its amounts: repaid once the paid amount reaches the
// debt, otherwise overdue when the back office says so, not repaid while nothing is paid and
// partly repaid in between. The status text alone lags behind a repayment made here.
[[nodiscard]] ClientDebtStatus shownStatusOf(const ClientDebtEntity& debt);

// The figures of a list of debts; every debt not repaid counts as not repaid, partly repaid ones
// too, so the repaid and not repaid counts add up to the debts listed.
[[nodiscard]] ClientDebtStatsEntity debtStatistics(const std::vector<ClientDebtEntity>& debts, const QDateTime& nowUtc);
[[nodiscard]] RepaymentsByDay repaymentsByDay(const std::vector<ClientDebtEntity>& debts);

// "dd.MM.yyyy" of a date text, "—" when there is none or it does not read.
[[nodiscard]] QString dayTextOf(const std::optional<QString>& text);
// "dd.MM.yyyy | HH:mm:ss" in local time, "—" when it does not read.
[[nodiscard]] QString momentTextOf(const std::optional<QString>& text);

}  // namespace marvo::debts
