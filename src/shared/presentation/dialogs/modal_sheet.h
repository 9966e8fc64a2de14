#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

enum class Side { left, right, top, bottom };
[[nodiscard]] QString toString(Side side);

struct ModalSheetOptions {
    Side side = Side::right;
    std::optional<int> width;
    std::optional<int> height;
    // From the top of the window to its bottom, whatever height the window takes later.
    bool fullHeight = false;
    std::optional<Qt::Alignment> alignment;  // by side when absent
    QMargins padding;
    std::optional<int> radius;  // 64
    QColor backgroundColor = Qt::white;
    bool barrierDismissible = true;
    bool isFirstLayer = true;  // dims the window behind with black at 32 %
};

// The side sheet of an order list (returns, drafts and postponed orders): 768 wide, and the
// window's height whatever the list loads.
[[nodiscard]] inline ModalSheetOptions orderListSheet() {
    ModalSheetOptions options;
    options.width = 768;
    options.fullHeight = true;
    return options;
}

// A panel that slides in from one edge of the window over a (dimmed) barrier and closes with an
// optional result. The content closes it through ModalSheet::of(content)->close(result).
class ModalSheet : public QWidget {
    Q_OBJECT
public:
    ModalSheet(QWidget* window, QWidget* content, ModalSheetOptions options);
    ~ModalSheet() override;
    [[nodiscard]] static ModalSheet* of(const QWidget* content);
    [[nodiscard]] QWidget* panel() const { return _panel; }
    [[nodiscard]] QRect panelTarget() const;
    [[nodiscard]] QColor barrierColor() const;
    void close(std::optional<QVariant> result = std::nullopt);
    // The most the panel takes across, from now on (a content that changes its layout asks anew).
    void setWidth(std::optional<int> width);
    // Whether a tap beside the panel closes the sheet, from now on (a content busy with something
    // that must not be abandoned halfway refuses it meanwhile).
    void setBarrierDismissible(bool dismissible) { _o.barrierDismissible = dismissible; }
    [[nodiscard]] bool isBarrierDismissible() const { return _o.barrierDismissible; }

Q_SIGNALS:
    void finished(std::optional<QVariant> result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab go round the sheet's own controls, never to the screen under the barrier.
    bool focusNextPrevChild(bool next) override;

private:
    [[nodiscard]] bool isTopSheet() const;
    void takeFocus();  // the first field of the content, else the panel

    ModalSheetOptions _o;
    QWidget* _panel;
    KeysHolder _keysBefore;  // who had the keys when the sheet opened: they go back there
    bool _closing = false;
    QMetaObject::Connection _focusWatch;  // ends before the widget's own teardown moves the focus
};

// Shows `content` in a sheet and gives the value it closes with (none when dismissed).
QCoro::Task<std::optional<QVariant>> showModalSheet(QWidget* context, QWidget* content, ModalSheetOptions options = {});

}  // namespace marvo
