#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace marvo {

// A small question before a destructive cart action: a red question mark, a title, a text and two
// buttons. Enter confirms like the right button, Escape and a tap beside it cancel.
class QuickSaleConfirmSheet : public QWidget {
    Q_OBJECT
public:
    QuickSaleConfirmSheet(const QString& title, const QString& text, const QString& cancel, const QString& confirm,
                          QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Tells that no checkout scale answers: a red cross, a title, a text and one button that closes it.
class ScaleDisconnectedNotice : public QWidget {
    Q_OBJECT
public:
    explicit ScaleDisconnectedNotice(QWidget* parent = nullptr);
};
QCoro::Task<> showScaleDisconnected(QWidget* over);

// Both answer true when the cashier confirmed.
QCoro::Task<bool> confirmLineDeletion(QWidget* over);
QCoro::Task<bool> confirmChequeClearing(QWidget* over);

}  // namespace marvo
