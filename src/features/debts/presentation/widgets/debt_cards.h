#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include <QColor>

#include "core/shared_ui/styles/app_tokens.h"
#include "features/debts/domain/debt_figures.h"

namespace marvo::debts {

// Money as the debt screens write it: the grouped number, a blank and the currency.
[[nodiscard]] QString moneyText(const std::optional<Num>& amount, const QString& currency);
// The colour role of a debt's status dot.
[[nodiscard]] QRgb statusRole(ClientDebtStatus status);

// One debt of the list: status, amount and due day, debtor and shop, the repay button and, when
// its sale is queued, the upload status.
QWidget* debtCard(const ClientDebtEntity& debt, const QString& currency, bool canRepay, OutboundEntityStatus upload,
                  std::function<void()> onOpen, std::function<void()> onRepay);

// One day of the repayments view: its header and a row per repayment.
QWidget* repaymentDay(const QString& day, const std::vector<ClientDebtTransactionEntity>& repayments, const QString& currency,
                      const std::function<void(const ClientDebtTransactionEntity&)>& onOpen);

// A statistics tile: the title over the value and its unit, then labelled rows.
QWidget* statTile(const QString& title, const QString& value, const QString& unit,
                  const std::vector<std::pair<QString, QString>>& rows);

// One repayment in a debt's history: when, where, how much, and how it was paid.
QWidget* repaymentHistoryCard(const ClientDebtTransactionEntity& repayment, const QString& currency);

// A labelled value of the debt sheets.
QWidget* detailOption(const QString& title, const QString& value, Tone valueTone = Tone::normal);

}  // namespace marvo::debts
