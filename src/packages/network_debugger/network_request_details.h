#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "packages/network_debugger/network_records.h"

class QTabWidget;

namespace network_debugger {

using Translate = std::function<QString(const QString&)>;

// The details of one captured record: headers, payload, preview, raw response, websocket
// messages and timing, each on a tab; bodies can be copied as text.
class NetworkRequestDetails : public QWidget {
    Q_OBJECT
public:
    NetworkRequestDetails(Record record, std::function<void()> onClose, std::function<bool()> beforeCopy,
                          Translate translate, QWidget* parent = nullptr);

    [[nodiscard]] const Record& record() const { return _record; }
    [[nodiscard]] QTabWidget* tabs() const { return _tabs; }
    [[nodiscard]] QStringList tabNames() const;
    // The selectable text of a tab, as the user reads it (tests and copying).
    [[nodiscard]] QString tabText(const QString& tab) const;
    // Copies the body of the "Payload", "Preview" or "Response" tab; the text that went to the clipboard.
    QString copyBody(const QString& tab);

private:
    QWidget* section(const QString& title, const std::vector<std::pair<QString, QString>>& entries,
                     const std::optional<QString>& text = std::nullopt);
    QWidget* bodyView(const char* key, bool preview, const QString& tab);
    QWidget* messages();
    QWidget* scroll(QWidget* content);
    [[nodiscard]] QString t(const char* text) const;

    Record _record;
    std::function<void()> _onClose;
    std::function<bool()> _beforeCopy;
    Translate _translate;
    QTabWidget* _tabs = nullptr;
};

}  // namespace network_debugger
