/*
 * Builds a tabbed page for one record, once, in the constructor; the record is not changed
 * afterwards. The tabs are assembled from helpers that make label sections, body views and the
 * websocket message list, most of them wrapped in a scroll area. Widgets that show record data
 * also keep it as plain text in a dynamic property, and tabText collects those properties to give
 * a tab's text. Copying does not use them: copyBody decodes the body from the record again. Tab
 * names are passed between methods untranslated and are translated only for display and lookup.
 */
#include "packages/network_debugger/network_request_details.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace network_debugger {

namespace layout = marvo::layout;
using marvo::Space;

namespace {

constexpr const char* bodyProperty = "networkBodyKey";
// The dynamic property that holds a widget's text for tabText. A widget without it, such as a
// caption or a button, is left out of the tab's text.
constexpr const char* textProperty = "networkText";

// Wrapping lets long lines, such as URLs with break points, follow the width of the page instead
// of forcing it wider.
QLabel* selectable(const QString& text, bool monospace, QWidget* parent) {
    auto* label = new marvo::PlainLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    if (monospace) label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return label;
}

// The JSON tree: objects and arrays as expandable entries with their counts, other values as leaves.
void addNode(QTreeWidgetItem* item, const QString& label, const Record& value) {
    // The value {"a": [1, 2]} labelled "root" gives "root {1}", below it "a [2]", and below that
    // the leaves "0: 1" and "1: 2".
    if (value.is_object() || value.is_array()) {
        const bool object = value.is_object();
        // arg works on the bracket pattern alone, before it is joined to the label, so a key that
        // contains "%1" stays as it is.
        item->setText(0, label + QLatin1Char(' ') + (object ? QStringLiteral("{%1}") : QStringLiteral("[%1]")).arg(value.size()));
        int index = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++index) {
            auto* child = new QTreeWidgetItem(item);
            // Only object iterators have a key; asking an array iterator for one throws, so array
            // entries are labelled by position.
            addNode(child, object ? QString::fromStdString(it.key()) : QString::number(index), *it);
        }
        return;
    }
    // jsonLine keeps the quotes of a text, so the text "1" can be told from the number 1.
    item->setText(0, label + QStringLiteral(": ") + jsonLine(value));
}

// Visits children whether or not they are expanded, so the text is complete even where the tree is
// closed. Each level is indented by two spaces.
QString treeText(const QTreeWidgetItem* item, int depth) {
    QString out = QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('\n');
    for (int i = 0; i < item->childCount(); ++i) out += treeText(item->child(i), depth + 1);
    return out;
}

}  // namespace

// The record and the callbacks are moved into the members before the body runs. The body and the
// helpers it calls must read the members, since the parameters are empty or unspecified by then.
NetworkRequestDetails::NetworkRequestDetails(Record record, std::function<void()> onClose,
                                             std::function<bool()> beforeCopy, Translate translate, QWidget* parent)
    : QWidget(parent),
      _record(std::move(record)),
      _onClose(std::move(onClose)),
      _beforeCopy(std::move(beforeCopy)),
      _translate(std::move(translate)) {
    setObjectName(QStringLiteral("NetworkRequestDetails"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeDetails"));
    close->setText(QStringLiteral("✕"));
    marvo::setPlainToolTip(close, t("Close details"));
    connect(close, &QToolButton::clicked, this, [this] {
        // The callback may be empty; calling an empty std::function would throw.
        if (_onClose) _onClose();
    });
    const bool ws = isWebSocket(_record);
    const QString method = fieldText(_record, "method");
    auto* title = new marvo::PlainLabel((method.isEmpty() ? QStringLiteral("WS") : method) + QLatin1Char(' ') + fieldText(_record, "url"), this);
    // Lets the label shrink below the width of its text, so a long URL does not set the least
    // width of the whole view. The tooltip holds the full URL.
    title->setMinimumWidth(1);
    marvo::setPlainToolTip(title, fieldText(_record, "url"));

    _tabs = new QTabWidget(this);
    // Added first, and therefore the tab that is open at the start for a websocket record.
    if (ws) _tabs->addTab(messages(), t("Messages"));

    std::vector<std::pair<QString, QString>> general{
        {QStringLiteral("Request URL"), fieldText(_record, "url")},
        {QStringLiteral("Request method"), method.isEmpty() ? QStringLiteral("WebSocket") : method},
        {QStringLiteral("Status"), generalStatus(_record)},
        {QStringLiteral("Request ID"), fieldText(_record, "requestId")},
    };
    if (!ws) general.emplace_back(QStringLiteral("Attempt"), fieldText(_record, "attempt"));
    if (ws) general.emplace_back(QStringLiteral("Event"), fieldText(_record, "event"));
    if (ws) general.emplace_back(QStringLiteral("Connection ID"), fieldText(_record, "connectionId"));
    for (const char* key : {"closeCode", "error"}) {
        // The contains test must come first: [] on a JSON object that is not const adds an absent
        // key with a null value and would change the record.
        if (!_record.contains(key) || _record[key].is_null()) continue;
        general.emplace_back(QString::fromLatin1(key) == QLatin1String("closeCode") ? QStringLiteral("Close code")
                                                                                   : QStringLiteral("Error"),
                             fieldText(_record, key));
    }
    auto* headers = new QWidget;
    QBoxLayout* headersLayout = nullptr;
    // headersLayout is null until this statement fills it, and the header sections and the stretch
    // below are added through it.
    layout::Column{section(QStringLiteral("General"), general)}.styleMargins().spacing(Space::xs).into(headersLayout).attachTo(headers);
    if (!ws) {
        for (const auto& [key, title] : {std::pair{"responseHeaders", "Response headers"}, std::pair{"requestHeaders", "Request headers"}}) {
            std::vector<std::pair<QString, QString>> entries;
            QString heading = QString::fromLatin1(title);
            // Headers come as an object with "value" and "truncated", like a body. If it is absent
            // or has another shape, the section still appears, without entries.
            if (_record.contains(key) && _record[key].is_object()) {
                const Record& h = _record[key];
                if (h.contains("truncated") && h["truncated"].is_boolean() && h["truncated"].get<bool>())
                    heading += QStringLiteral(" (truncated)");
                if (h.contains("value") && h["value"].is_object())
                    for (auto it = h["value"].begin(); it != h["value"].end(); ++it)
                        entries.emplace_back(QString::fromStdString(it.key()),
                                             it->is_string() ? QString::fromStdString(it->get<std::string>()) : jsonLine(*it));
            }
            // The empty text makes section show "(empty)". With nullopt it would join no entries
            // and leave a blank label.
            headersLayout->addWidget(section(heading, entries, entries.empty() ? std::optional<QString>(QString()) : std::nullopt));
        }
    }
    // Takes the spare height, so the sections stay together at the top.
    headersLayout->addStretch();
    _tabs->addTab(scroll(headers), t("Headers"));
    // A websocket record has a single "body", which all three body tabs show; other records keep
    // request and response bodies apart. The last argument is the untranslated name, because
    // copyBody compares it with "Payload".
    _tabs->addTab(scroll(bodyView(ws ? "body" : "requestBody", false, QStringLiteral("Payload"))), t("Payload"));
    _tabs->addTab(scroll(bodyView(ws ? "body" : "responseBody", true, QStringLiteral("Preview"))), t("Preview"));
    _tabs->addTab(scroll(bodyView(ws ? "body" : "responseBody", false, QStringLiteral("Response"))), t("Response"));

    std::vector<std::pair<QString, QString>> timing{
        {QStringLiteral("Started"), fieldText(_record, "startedAt")},
        {QStringLiteral("Finished"),
         fieldText(_record, "finishedAt").isEmpty() ? QStringLiteral("Pending") : fieldText(_record, "finishedAt")},
    };
    // Without a numeric duration the entry is left out, where millis alone would show a dash.
    if (_record.contains("durationMicros") && _record["durationMicros"].is_number())
        timing.emplace_back(QStringLiteral("Total duration"), millis(_record, "durationMicros"));
    if (ws) {
        // Unlike the total duration, this entry is always present for a websocket and falls back
        // to zero.
        const bool has = _record.contains("connectionElapsedMicros") && _record["connectionElapsedMicros"].is_number();
        timing.emplace_back(QStringLiteral("Connection elapsed"),
                            has ? millis(_record, "connectionElapsedMicros") : QStringLiteral("0.0 ms"));
    }
    auto* timingPage = new QWidget;
    auto* note = new marvo::PlainLabel(
        t("Timing shows total elapsed time. DNS, connection, and server timing breakdowns are not captured."), timingPage);
    note->setWordWrap(true);
    layout::Column{section(QStringLiteral("Timing"), timing), note, layout::stretch}
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(timingPage);
    _tabs->addTab(scroll(timingPage), t("Timing"));
    layout::Column{layout::Row{close, layout::Cell{title, 1}}.spacing(Space::xs), layout::Cell{_tabs, 1}}
        .spacing(Space::xs)
        .attachTo(this);
}

// Without a translator the text comes back unchanged.
QString NetworkRequestDetails::t(const char* text) const {
    const QString s = QString::fromUtf8(text);
    return _translate ? _translate(s) : s;
}

// The area takes ownership of the content and gets its own parent when it is added to the tabs.
QWidget* NetworkRequestDetails::scroll(QWidget* content) {
    auto* area = new QScrollArea;
    // The content follows the width of the viewport, which word wrap in the labels depends on.
    // Otherwise it would keep its own preferred size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// A given text replaces the entries altogether. Without one, each entry becomes a line: "Status"
// with "200" reads "Status: 200".
QWidget* NetworkRequestDetails::section(const QString& title, const std::vector<std::pair<QString, QString>>& entries,
                                        const std::optional<QString>& text) {
    auto* box = new QWidget;
    auto* heading = new marvo::PlainLabel(title, box);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    QString shown;
    if (text) {
        shown = text->isEmpty() ? QStringLiteral("(empty)") : *text;
    } else {
        QStringList lines;
        for (const auto& [name, value] : entries) lines << name + QStringLiteral(": ") + value;
        shown = lines.join(QLatin1Char('\n'));
    }
    auto* body = selectable(shown, true, box);
    // The heading is a label without the property, so it is put in front here; otherwise tabText
    // would return the lines without their title.
    body->setProperty(textProperty, heading->text() + QLatin1Char('\n') + shown);
    layout::Column{heading, body}.margins(Space::none, Space::xxs).spacing(Space::xs).attachTo(box);
    return box;
}

// The key names the record's field to show, and preview asks for a tree where the value allows
// one. The tab name serves only the copy button.
QWidget* NetworkRequestDetails::bodyView(const char* key, bool preview, const QString& tab) {
    auto* box = new QWidget;
    box->setProperty(bodyProperty, QString::fromLatin1(key));
    auto* caption = new marvo::PlainLabel(isBodyTruncated(_record, key) ? t("Truncated preview") : t("Captured body"), box);
    auto* copy = new QToolButton(box);
    copy->setObjectName(QStringLiteral("copyBody"));
    copy->setText(t("Copy"));
    copy->setIcon(copy->style()->standardIcon(QStyle::SP_FileIcon));
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The name is captured by value because the button outlives this call. The click copies the
    // decoded body, so the Preview tab yields indented JSON and not the lines of its tree.
    connect(copy, &QToolButton::clicked, this, [this, tab] { copyBody(tab); });
    auto* line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    QBoxLayout* column = nullptr;
    layout::Column{layout::Row{layout::Cell{caption, 1}, copy}.spacing(Space::xs), line}
        .styleMargins()
        .spacing(Space::xs)
        .into(column)
        .attachTo(box);
    const std::optional<Record> body = decodedBody(_record, key);
    // Only objects and arrays have something to expand. The body "[1,2]" becomes a tree with "root
    // [2]" at the top, while "hello", a lone number or a missing body is shown as a label, even in
    // the preview.
    if (preview && body && (body->is_object() || body->is_array())) {
        auto* tree = new QTreeWidget(box);
        tree->setHeaderHidden(true);
        auto* root = new QTreeWidgetItem(tree);
        addNode(root, QStringLiteral("root"), *body);
        root->setExpanded(true);
        // Taken once, so it must follow addNode; before that the root has neither text nor
        // children.
        tree->setProperty(textProperty, treeText(root, 0));
        tree->setMinimumHeight(240);
        column->addWidget(tree, 1);
    } else {
        auto* text = selectable(bodyText(body), true, box);
        text->setProperty(textProperty, text->text());
        column->addWidget(text);
        column->addStretch();
    }
    return box;
}

// Lists each message as an entry with sequence, event and start time, and its body as the single
// child below it.
QWidget* NetworkRequestDetails::messages() {
    auto* box = new QWidget;
    const auto count = [this](const char* key) {
        const QString v = fieldText(_record, key);
        // An absent counter reads as 0.
        return v.isEmpty() ? QStringLiteral("0") : v;
    };
    auto* counts = new marvo::PlainLabel(QStringLiteral("Sent: ") + count("sentCount") + QStringLiteral(" · Received: ") +
                                  count("receivedCount") + QStringLiteral(" · Evicted: ") + count("evictedMessages"),
                              box);
    auto* list = new QTreeWidget(box);
    list->setHeaderHidden(true);
    // The counts label carries no property of its own, so its line opens the text stored on the
    // list.
    QString all = counts->text() + QLatin1Char('\n');
    if (_record.contains("messages") && _record["messages"].is_array()) {
        for (const Record& m : _record["messages"]) {
            auto* item = new QTreeWidgetItem(list);
            item->setText(0, fieldText(m, "sequence") + QStringLiteral(" · ") + fieldText(m, "event") + QStringLiteral(" · ") +
                                 fieldText(m, "startedAt"));
            auto* content = new QTreeWidgetItem(item);
            std::optional<Record> value;
            // Each level is checked before it is read, since [] on a const JSON object must not be
            // used with an absent key. The value is taken as recorded and not through decodedBody,
            // so a body that is JSON text keeps its own spacing.
            if (m.contains("body") && m["body"].is_object() && m["body"].contains("value") && !m["body"]["value"].is_null())
                value = m["body"]["value"];
            content->setText(0, bodyText(value));
            content->setFlags(content->flags() | Qt::ItemIsSelectable);
            all += item->text(0) + QLatin1Char('\n') + QStringLiteral("  ") + content->text(0) + QLatin1Char('\n');
        }
    }
    list->setProperty(textProperty, all);
    layout::Column{counts, layout::Cell{list, 1}}.styleMargins().spacing(Space::xs).attachTo(box);
    return box;
}

QStringList NetworkRequestDetails::tabNames() const {
    QStringList out;
    for (int i = 0; i < _tabs->count(); ++i) out << _tabs->tabText(i);
    return out;
}

// Expects the untranslated name, as copyBody does, and compares its translation with the visible
// titles. An unknown name gives an empty text.
QString NetworkRequestDetails::tabText(const QString& tab) const {
    for (int i = 0; i < _tabs->count(); ++i) {
        if (_tabs->tabText(i) != _translate(tab)) continue;
        QStringList parts;
        QWidget* page = _tabs->widget(i);
        // findChildren does not include the page itself, so the page is asked separately. The
        // search goes through all levels and so reaches the content inside a scroll area.
        if (page->property(textProperty).isValid()) parts << page->property(textProperty).toString();
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->property(textProperty).isValid()) parts << w->property(textProperty).toString();
        return parts.join(QLatin1Char('\n'));
    }
    return {};
}

QString NetworkRequestDetails::copyBody(const QString& tab) {
    const bool ws = isWebSocket(_record);
    // Any name other than "Payload" selects the response body; "Preview" and "Response" therefore
    // copy the same text.
    const char* key = tab == QLatin1String("Payload") ? (ws ? "body" : "requestBody") : (ws ? "body" : "responseBody");
    // Runs before the clipboard changes. Its result is dropped on purpose and does not stop the
    // copy.
    if (_beforeCopy) (void)_beforeCopy();
    const QString text = bodyText(decodedBody(_record, key));
    QApplication::clipboard()->setText(text);
    QPointer<NetworkRequestDetails> self(this);
    // The message needs a visible view, but the copy and the returned text do not depend on it.
    if (self && isVisible()) marvo::AppFlashBar::show(this, t("Body copied"), marvo::FlashBarType::success);
    return text;
}

}  // namespace network_debugger
