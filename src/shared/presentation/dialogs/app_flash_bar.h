#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPropertyAnimation;

#include <qcoro/qcorotask.h>

namespace marvo {

enum class FlashBarType { success, warning, info, error };
[[nodiscard]] QString toString(FlashBarType type);

class CustomButton;

// A notice's way onward: a button under its message that closes the notice and runs `onPressed`.
struct FlashBarAction {
    QString label;
    std::function<void()> onPressed;
};

// A transient notification card at the top of the window: slides in, closes itself after 5 s,
// on its close icon or on a swipe. Each call shows a card of its own. A notice belongs to the page
// it was raised on (the page a route shows, the one under the sheet it was raised from): it goes at
// once when that page is hidden or goes, so it never stands over the next route's page.
class AppFlashBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int autoCloseMs = 5000;
    // A widget with this property true is never covered by a notice (the sale's search and cart).
    static constexpr const char* keepClearProperty = "keepClearOfNotices";
    // `context` is any widget of the window; the card floats over that window.
    static AppFlashBar* show(QWidget* context, const QString& message, FlashBarType type,
                             std::optional<int> width = std::nullopt);
    // The same with a way onward under the message.
    static AppFlashBar* show(QWidget* context, const QString& message, FlashBarType type, FlashBarAction action);

    [[nodiscard]] FlashBarType type() const { return _type; }
    [[nodiscard]] QString message() const { return _message; }
    [[nodiscard]] bool hasIcon() const { return _hasIcon; }
    // The way onward's button; none for a plain notice.
    [[nodiscard]] CustomButton* actionButton() const { return _action; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A kept-clear widget shown, moved or resized (the sale appearing): the notice moves aside.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppFlashBar(QWidget* window, QString message, FlashBarType type, int width, std::optional<FlashBarAction> action);
    static AppFlashBar* shown(AppFlashBar* bar, QWidget* context);
    QPoint placeIn(QWidget* window, int width);
    [[nodiscard]] QPoint offWindowFrom(QWidget* window, QPoint at) const;
    void placeAgain();
    static constexpr int kNarrowest = 320;  // narrower, a notice wraps into a column of words
    QPoint _target;
    int _width = 0;  // the width asked for
    QPointer<QWidget> _page;  // the route's page it was raised on, if any

    QString _message;
    FlashBarType _type;
    bool _hasIcon = false;
    CustomButton* _action = nullptr;
    QPoint _pressAt;
    bool _closing = false;
};

// A centred dialog with rounded corners around any content. Gives the dialog's result code once
// it closes; the caller's coroutine waits without a nested event loop.
QCoro::Task<int> showDialogCustom(QWidget* context, QWidget* content, std::optional<QColor> backgroundColor = std::nullopt,
                                  bool barrierDismissible = true);

}  // namespace marvo
