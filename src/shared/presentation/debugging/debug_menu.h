#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"
#include "shared/presentation/debugging/debug_menu_access.h"

class QLabel;
class QPlainTextEdit;

namespace marvo {

class NetworkInspectionRepository;

// What the debug menu leads to; the root view's composition fills it.
struct DebugMenuServices {
    // The extra control under the menu title (the update-track switch); none when it answers null.
    std::function<QWidget*(QWidget* context)> updateTrackSection;
    // Whether the menu may open now; refusals are logged by the gate.
    std::function<QCoro::Task<DebugMenuAccess>()> access;
    // Whether somebody is signed in when the menu is built (the "Sync queue" entry).
    std::function<bool()> sessionActive;
    // Shows the outbound queue dialog over `context`.
    std::function<void(QWidget* context)> openSyncQueue;
    // The capture the inspector reads, and the status of its files; none: the process's capture.
    NetworkInspectionRepository* network = nullptr;
};

// The hidden service menu: the update-track section and one entry per diagnostic screen.
class DebugMenuDialog : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        QString subtitle;
        std::function<void()> action;
    };
    DebugMenuDialog(QWidget* updateTrackSection, std::vector<Entry> entries, QWidget* parent = nullptr);
    [[nodiscard]] QStringList entryTitles() const;
    // Runs the entry titled `title` and closes the menu; false when there is none.
    bool trigger(const QString& title);

private:
    std::vector<Entry> _entries;
};

// Watches the keyboard for Control (or Command) + Shift + D and opens the menu, once at a time.
// The root view installs it as the application's event filter, so the shortcut works whatever
// has the focus.
class DebugMenuShortcutHandler : public QObject {
    Q_OBJECT
public:
    explicit DebugMenuShortcutHandler(DebugMenuServices services, QObject* parent = nullptr);

    // Key down, key up (and repeats, which change nothing); opens the menu over `context` on the
    // key-down that completes the shortcut.
    void handleKeyEvent(QWidget* context, QEvent::Type type, int key, bool autoRepeat);
    // Where the menu is shown when key events arrive through the filter.
    void setContext(QWidget* context) { _context = context; }
    [[nodiscard]] bool isMenuOpen() const { return _menuOpen; }
    [[nodiscard]] const QSet<int>& pressedKeys() const { return _pressed; }
    [[nodiscard]] DebugMenuDialog* menu() const { return _menu; }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void menuShown(marvo::DebugMenuDialog* menu);
    void menuClosed();
    void menuRefused(const QString& reason);

private:
    [[nodiscard]] bool shortcutIsPressed() const;
    QCoro::Task<> showDebugMenu(QPointer<QWidget> context);
    std::vector<DebugMenuDialog::Entry> entries(QPointer<QWidget> context, std::function<void()>* pending);

    DebugMenuServices _services;
    QPointer<QWidget> _context;
    QSet<int> _pressed;
    bool _menuOpen = false;
    QPointer<DebugMenuDialog> _menu;
    // The menu being shown and the access check before it end with the handler.
    TaskScope _tasks;
};

// Shows `page` over the whole root view, under a bar with a back button; going back removes it
// and shows what was under it.
QWidget* pushDebugPage(QWidget* context, QWidget* page, const QString& title);

// The in-memory application log, newest last, following new entries.
class LogViewerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* viewerName = "MARVO";
    explicit LogViewerPage(QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;

private:
    QPlainTextEdit* _text = nullptr;
    Subscription _entries;
};

}  // namespace marvo
