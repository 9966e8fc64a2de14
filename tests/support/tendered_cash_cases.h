#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <vector>

namespace marvo::test {

// What the cashier does with the keys once a pre-filled amount field has come to the focus (by a
// function key or a tap on its payment type): digits typed, a key, a paste.
struct TenderStep {
    enum class Kind { type, key, paste } kind;
    QString text;  // typed or pasted
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

inline TenderStep typed(const char* digits) { return {TenderStep::Kind::type, QString::fromLatin1(digits)}; }
inline TenderStep pressed(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {TenderStep::Kind::key, QString(), key, modifiers};
}
inline TenderStep pasted(const char* text) { return {TenderStep::Kind::paste, QString::fromLatin1(text)}; }

// The steps, each sent where the keys go (the focused widget), and the text and amount the field
// then holds; every amount is below the 150 000 a repayment here owes.
struct TenderedCashCase {
    const char* name;
    std::vector<TenderStep> steps;
    QString text;
    double amount;
};

inline std::vector<TenderedCashCase> tenderedCashCases() {
    return {
        {"digits replace the amount shown", {typed("50000")}, QStringLiteral("50 000"), 50000},
        {"digits typed on go on the amount typed", {typed("500"), typed("00")}, QStringLiteral("50 000"), 50000},
        {"Backspace clears the amount shown", {pressed(Qt::Key_Backspace)}, QString(), 0},
        {"Backspace, then digits", {pressed(Qt::Key_Backspace), typed("40000")}, QStringLiteral("40 000"), 40000},
        {"Backspace on a typed amount takes its last digit", {typed("45000"), pressed(Qt::Key_Backspace)}, QStringLiteral("4 500"), 4500},
        {"Ctrl+A over a typed amount, then digits", {typed("7"), pressed(Qt::Key_A, Qt::ControlModifier), typed("20000")},
         QStringLiteral("20 000"), 20000},
        {"a paste replaces the amount shown", {pasted("50 000")}, QStringLiteral("50 000"), 50000},
    };
}

// Sends `step` where the keys go now; false when nothing holds the focus.
[[nodiscard]] inline bool sendTenderStep(const TenderStep& step) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return false;
    switch (step.kind) {
    case TenderStep::Kind::type:
        QTest::keyClicks(target, step.text);
        break;
    case TenderStep::Kind::key:
        QTest::keyClick(target, step.key, step.modifiers);
        break;
    case TenderStep::Kind::paste:
        QGuiApplication::clipboard()->setText(step.text);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    return true;
}

}  // namespace marvo::test
