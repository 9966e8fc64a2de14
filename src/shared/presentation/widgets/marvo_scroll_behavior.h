#pragma once

#include <QObject>

class QAbstractScrollArea;
class QApplication;

namespace marvo {

// The scroll behaviour of every list: content stops at its ends without bouncing, and lists can
// be dragged with a mouse or trackpad as well as with a finger or the wheel.
class MarvoScrollBehavior : public QObject {
    Q_OBJECT
public:
    // Applies the behaviour to every scroll area the application shows from now on.
    static void install(QApplication& app);
    // Applies it to one scroll area (text editors keep their own mouse handling: a drag selects).
    static void apply(QAbstractScrollArea* area);
    [[nodiscard]] static bool isApplied(const QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace marvo
