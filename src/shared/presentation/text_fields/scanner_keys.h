#pragma once

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;
class QTimer;

namespace marvo {

// A barcode scanner is a keyboard that types a code's characters, and the Enter after them, closer
// together than any hand.
constexpr qint64 kScannerPaceMs = 50;
// A scanner's burst is at least this long (the shortest code a till reads).
constexpr int kShortestScannedCode = 4;

// A key a scanner types as part of a code (Enter ends it): one printable character, no modifier.
inline bool scannerCodeCharacter(const QKeyEvent* key) {
    if (key->text().size() != 1 || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) return false;
    const QChar ch = key->text().at(0);
    return ch.isPrint() && !ch.isSpace();
}

// A number field of a till (a discount, a quantity) that a scanner's burst does not type into:
// the code goes to `scanned`, the till's scan as anywhere else on its page, and the field keeps the
// text it had. A hand's keys reach the field as ever; a character that comes at a scanner's pace
// after another is held back until the burst shows what it is: an Enter at that pace after a code
// of a scanner's length makes it a scan, anything else (a pause, another key) gives the held
// characters to the field as typed. Lives as long as its field.
class ScannedCodeNotTyped final : public QObject {
public:
    ScannedCodeNotTyped(QLineEdit* field, std::function<void(const QString& code)> scanned);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveHeldToField();

    QPointer<QLineEdit> _field;
    std::function<void(const QString&)> _scanned;
    QTimer* _pause;
    QElapsedTimer _clock;
    qint64 _lastAt = 0;
    QString _burst;       // the characters of a possible burst, the first one (typed) included
    QString _held;        // those of them the field has not had
    QString _textBefore;  // the field's text before the burst's first character
    int _caretBefore = 0;
    bool _giving = false;  // the held characters are on their way to the field
};

}  // namespace marvo
