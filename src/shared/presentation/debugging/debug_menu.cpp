/*
 * Builds the hidden debug menu and the pages it leads to. Key events are gathered into a set of
 * held keys until the shortcut is complete; a coroutine then checks access, shows the menu and
 * waits for it to close. A menu entry does not open its target itself: it stores a callback, which
 * the coroutine runs once the menu is gone. The log and network targets are laid over the context
 * widget as full pages, while the proxy settings open as a dialog. The context can vanish during a
 * wait, so it is held in a QPointer and tested again before a target opens.
 */
#include "shared/presentation/debugging/debug_menu.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "core/async/detached.h"
#include "core/debugging/file_log_worker.h"
#include "core/debugging/network_log_service.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "packages/network_debugger/network_page.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/debugging/proxy_settings_dialog.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

namespace {

// Climbs from the content itself through its parents, so the innermost enclosing dialog is the one
// closed. Outside a dialog nothing happens.
void closeEnclosingDialog(QWidget* content) {
    for (QWidget* w = content; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(0);
            return;
        }
}

// The menu's inspector may always inspect: the menu itself is the gate.
class DebugMenuNetworkAccess final : public network_debugger::NetworkAccessPolicy {
public:
    [[nodiscard]] bool isAllowed() const override { return true; }
    [[nodiscard]] Stream<std::monostate> changes() const override { return _never; }

private:
    // Nothing here feeds this stream: the answer above is constant, so there is no change to
    // report.
    Stream<std::monostate> _never;
};

// Without a default case a compiler can warn about a level added later; a value outside the enum
// gives an empty name.
QString levelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return QStringLiteral("DEBUG");
        case LogLevel::info: return QStringLiteral("INFO");
        case LogLevel::warning: return QStringLiteral("WARNING");
        case LogLevel::error: return QStringLiteral("ERROR");
    }
    return {};
}

// A warning with an error attached reads "[14:03:07.120] [WARNING] message — error"; without one
// the line ends after the message.
QString entryLine(const LogEntry& e) {
    QString line = QStringLiteral("[") + e.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("] [") +
                   levelName(e.level) + QStringLiteral("] ") + e.message;
    if (e.error) line += QStringLiteral(" — ") + *e.error;
    return line;
}

}  // namespace

// ---- menu ----

DebugMenuDialog::DebugMenuDialog(QWidget* updateTrackSection, std::vector<Entry> entries, QWidget* parent)
    : QWidget(parent), _entries(std::move(entries)) {
    setObjectName(QStringLiteral("DebugMenuDialog"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    column->setFixedWidth(420);
    auto* title = new PlainLabel(QStringLiteral("Debug menu"), column);
    setTextStyle(title, TextStyle::sectionTitle, Tone::strong);
    auto* close = new CircularButton(
        {.onTap = [this] { closeEnclosingDialog(this); }, .icon = AppIcons::close(), .padding = 12, .width = 40, .height = 40},
        column);
    close->setObjectName(QStringLiteral("debugMenuClose"));
    // Receives the column's box layout, so that the entry buttons can be added after the fixed
    // part is built.
    QBoxLayout* lines = nullptr;
    layout::Column{
        layout::Row{layout::Cell{title, 1}, close}.spacing(Space::l),
        updateTrackSection,
    }
        .styleMargins()
        .spacing(Space::l)
        .into(lines)
        .attachTo(column);
    for (const Entry& entry : _entries) {
        auto* name = new PlainLabel(entry.title);
        setTextStyle(name, TextStyle::body, Tone::strong);
        auto* subtitle = new PlainLabel(entry.subtitle);
        setTextStyle(subtitle, TextStyle::bodySmall, Tone::normal);
        auto* content = layout::Column{name, subtitle}.spacing(Space::xs).widget();
        // The tap goes through trigger() by title, the same path a caller of trigger() takes. The
        // title is captured by value because the handler outlives this loop.
        auto* button = new WidgetButton(content, {.onTap = [this, title = entry.title] { trigger(title); }, .padding = QMargins(16, 12, 16, 12)}, column);
        button->setObjectName(QStringLiteral("debugEntry:") + entry.title);
        lines->addWidget(button);
    }
    // Takes up the spare height, which keeps the entries together at the top.
    lines->addStretch();
    scroll->setWidget(column);
    layout::Column{scroll}.attachTo(this);
    setMinimumWidth(440);
    // Every entry in view without scrolling, unless the window is too low for it.
    scroll->setMinimumHeight(std::min(column->sizeHint().height() + 4, 640));
}

QStringList DebugMenuDialog::entryTitles() const {
    QStringList out;
    for (const auto& e : _entries) out << e.title;
    return out;
}

// Titles serve as keys here: with two equal titles only the first entry can be reached.
bool DebugMenuDialog::trigger(const QString& title) {
    for (const auto& e : _entries)
        if (e.title == title) {
            // The entry names its target; the target opens once the menu has closed.
            if (e.action) e.action();
            // Closing comes after the action because showDebugMenu() looks for the stored target
            // as soon as its wait for the dialog ends.
            closeEnclosingDialog(this);
            return true;
        }
    return false;
}

// ---- shortcut ----

DebugMenuShortcutHandler::DebugMenuShortcutHandler(DebugMenuServices services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {}

// Other keys held at the same time do not matter, since only the presence of the three is tested.
bool DebugMenuShortcutHandler::shortcutIsPressed() const {
    // Control and Command are the same here, and so are the left and right keys.
    const bool control = _pressed.contains(Qt::Key_Control) || _pressed.contains(Qt::Key_Meta);
    return control && _pressed.contains(Qt::Key_Shift) && _pressed.contains(Qt::Key_D);
}

void DebugMenuShortcutHandler::handleKeyEvent(QWidget* context, QEvent::Type type, int key, bool autoRepeat) {
    // Must come before the set is touched: a held key can also produce repeated releases, which
    // would drop it from the set while it is still down.
    if (autoRepeat) return;
    if (type == QEvent::KeyRelease) {
        _pressed.remove(key);
        return;
    }
    if (type != QEvent::KeyPress) return;
    // The set makes a second insert of the same key harmless. The order of pressing is free too:
    // Shift, D, then Control completes the shortcut just as well.
    _pressed.insert(key);
    if (_menuOpen || !shortcutIsPressed()) return;
    // Set before the coroutine starts, so that a second shortcut during the access check cannot
    // start another menu.
    _menuOpen = true;
    // Keys still held are forgotten: the shortcut counts again only once pressed anew.
    _pressed.clear();
    _tasks.start(showDebugMenu(QPointer<QWidget>(context)), QStringLiteral("DebugMenu: show"));
}

bool DebugMenuShortcutHandler::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
        // A key event travels up the widget chain; each step is the same key.
        auto* key = static_cast<QKeyEvent*>(event);
        // Without a context the key is not even recorded. The QPointer turns null by itself when
        // the widget is destroyed.
        if (_context) handleKeyEvent(_context, event->type(), key->key(), key->isAutoRepeat());
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        // Keys released in another program never reach us.
        _pressed.clear();
    }
    // The event is only observed, not consumed, so the focused widget still receives the key.
    return QObject::eventFilter(watched, event);
}

// Builds the list afresh for each opening. Every action only writes its target into `pending`,
// which the caller must keep alive as long as the menu can be tapped.
std::vector<DebugMenuDialog::Entry> DebugMenuShortcutHandler::entries(QPointer<QWidget> context,
                                                                      std::function<void()>* pending) {
    // Each entry closes the menu first; its target opens once the menu has gone.
    std::vector<DebugMenuDialog::Entry> out;
    NetworkInspectionRepository* network = _services.network;
    out.push_back({QString::fromLatin1(LogViewerPage::viewerName) + QStringLiteral(" logs"),
                   QStringLiteral("Open application logs and errors"), [pending, context] {
                       *pending = [context] {
                           if (context) pushDebugPage(context, new LogViewerPage, QStringLiteral("MARVO logs"));
                       };
                   }});
    out.push_back({QStringLiteral("Network logs"), QStringLiteral("HTTP, WebSocket and file logger status"),
                   [pending, context, network] {
                       *pending = [context, network] {
                           if (!context) return;
                           NetworkInspectionRepository* repository = network;
                           // The fallback is looked up when the page opens, not when the menu is
                           // built.
                           if (!repository) repository = NetworkDebugger::process();
                           auto* page = new network_debugger::NetworkPage(
                               repository, std::make_shared<DebugMenuNetworkAccess>(), network_debugger::networkEnglish,
                               [] {
                                   // Looked up on each call, so the page gets the current status
                                   // and dropped count, or "off" and 0 when there is no file
                                   // logger.
                                   FileLogWorker* files = NetworkDebugger::processFiles();
                                   if (!files) return network_debugger::NetworkFileLoggerStatus{QStringLiteral("off"), 0};
                                   return network_debugger::NetworkFileLoggerStatus{files->status(), files->droppedCount()};
                               });
                           pushDebugPage(context, page, QStringLiteral("Network"));
                       };
                   }});
    out.push_back({QStringLiteral("Proxy settings"), QStringLiteral("Route app traffic through Charles or Proxyman"),
                   [pending, context] {
                       *pending = [context] {
                           if (!context) return;
                           // The lambda captures nothing and takes the widget as a parameter:
                           // parameters are copied into the coroutine's frame, whereas captures
                           // would die with the temporary lambda.
                           auto showing = [](QPointer<QWidget> over) -> QCoro::Task<> {
                               if (!over) co_return;
                               auto* dialog = new ProxySettingsDialog(over->window());
                               // open() returns at once and nobody here waits for the dialog, so
                               // it has to delete itself when closed.
                               dialog->setAttribute(Qt::WA_DeleteOnClose);
                               dialog->open();
                               co_return;
                           }(context);
                           startDetached(std::move(showing), QStringLiteral("DebugMenu: proxy settings"));
                       };
                   }});
    // The session is asked once, while the list is built; a menu already open does not gain or
    // lose this entry.
    if (_services.sessionActive && _services.sessionActive() && _services.openSyncQueue) {
        auto open = _services.openSyncQueue;
        out.push_back({QStringLiteral("Sync queue"), QStringLiteral("Outbound queue and what each row is waiting for"),
                       [pending, context, open] {
                           *pending = [context, open] {
                               if (context) open(context);
                           };
                       }});
    }
    return out;
}

QCoro::Task<> DebugMenuShortcutHandler::showDebugMenu(QPointer<QWidget> context) {
    // This grant stands when no access callback is set.
    DebugMenuAccess access{true, {}};
    if (_services.access) {
        auto checking = _tasks.guard(_services.access());
        access = co_await std::move(checking);
    }
    // The context may have been destroyed during the check. In that case the refusal is signalled
    // with an empty reason, because access itself was granted.
    if (!access.allowed || !context) {
        _menuOpen = false;
        Q_EMIT menuRefused(access.reason);
        co_return;
    }
    // The coroutine's frame holds this pointer until after the menu has closed, which keeps the
    // raw pointer given to the entries valid.
    auto pending = std::make_shared<std::function<void()>>();
    QWidget* section = _services.updateTrackSection ? _services.updateTrackSection(context) : nullptr;
    auto* menu = new DebugMenuDialog(section, entries(context, pending.get()));
    _menu = menu;
    Q_EMIT menuShown(menu);
    auto showing = _tasks.guard(showDialogCustom(context, menu));
    co_await std::move(showing);
    // The state is reset before the target runs, so the shortcut can open the menu again from
    // there.
    _menuOpen = false;
    _menu = nullptr;
    Q_EMIT menuClosed();
    // Empty when the menu was closed without choosing an entry.
    if (*pending) (*pending)();
}

// ---- full pages ----

namespace {

// Keeps a page over the whole of its parent while the parent changes size.
class FullPageFrame final : public QWidget {
public:
    explicit FullPageFrame(QWidget* over) : QWidget(over) {
        over->installEventFilter(this);
        setGeometry(over->rect());
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The frame is not in a layout of its parent, so it has to copy the new size itself.
        // Returning false lets the parent handle its own resize as usual.
        if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
};

}  // namespace

QWidget* pushDebugPage(QWidget* context, QWidget* page, const QString& title) {
    auto* frame = new FullPageFrame(context);
    frame->setObjectName(QStringLiteral("debugPage:") + title);
    auto* back = new QToolButton(frame);
    back->setObjectName(QStringLiteral("debugPageBack"));
    back->setText(QStringLiteral("← Back"));
    QObject::connect(back, &QToolButton::clicked, frame, [frame] {
        // Hiding takes effect at once, while deletion waits for the event loop: the button is a
        // child of the frame and is still emitting clicked here.
        frame->hide();
        frame->deleteLater();
    });
    // From here on the frame owns the page, and going back deletes both.
    page->setParent(frame);
    layout::Column{
        layout::Row{back, layout::stretch}.spacing(Space::xs),
        layout::Cell{page, 1},
    }
        .margins(Space::s)
        .spacing(Space::xs)
        .attachTo(frame);
    frame->show();
    // Siblings already in the context would otherwise be able to cover the frame.
    frame->raise();
    page->setFocus(Qt::OtherFocusReason);
    return frame;
}

// ---- log viewer ----

LogViewerPage::LogViewerPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LogViewerPage"));
    auto* title = new PlainLabel(QStringLiteral("MARVO logs"), this);
    setTextStyle(title, TextStyle::sectionTitle, Tone::strong);
    _text = new QPlainTextEdit(this);
    _text->setReadOnly(true);
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QStringList lines;
    // The history is written in one go before listening starts, so later entries are appended
    // below it.
    for (const LogEntry& e : Log::viewer().history()) lines << entryLine(e);
    _text->setPlainText(lines.join(QLatin1Char('\n')));
    layout::Column{title, layout::Cell{_text, 1}}.styleMargins().spacing(Space::xs).attachTo(this);
    _entries = Log::viewer().entries().listen([this](const LogEntry& e) { _text->appendPlainText(entryLine(e)); });
}

QString LogViewerPage::text() const { return _text->toPlainText(); }

}  // namespace marvo
