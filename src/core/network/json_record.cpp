#include "core/network/json_record.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>
#include <unordered_map>

#include "core/network/http/answer_bounds.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/utils/json_value_events.h"

namespace marvo {

namespace {

// Builds the document from parser events: bounded in depth, and with a hash index for objects
// large enough that looking a key up by walking the object would make parsing quadratic.
class DocumentBuilder : public JsonValueEvents<DocumentBuilder> {
    friend class JsonValueEvents<DocumentBuilder>;

public:
    bool key(string_t& name) override {
        Open& top = _open.back();
        auto& members = top.node->get_ref<Json::object_t&>();
        auto& list = static_cast<Json::object_t::Container&>(members);
        std::optional<std::size_t> existing;
        if (top.index) {
            if (const auto it = top.index->find(name); it != top.index->end()) existing = it->second;
        } else {
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i].first == name) existing = i;
        }
        if (existing) {
            // As the plain parser does: the later value wins, the key keeps its first place.
            _slot = &list[*existing].second;
            *_slot = nullptr;
            return true;
        }
        list.emplace_back(name, nullptr);
        _slot = &list.back().second;
        if (top.index) {
            top.index->emplace(std::move(name), list.size() - 1);
        } else if (list.size() > indexFrom) {
            top.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < list.size(); ++i) top.index->emplace(list[i].first, i);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        outOfRange = error.id == 406;  // a number beyond the range of a double
        return false;
    }

    Json root;
    bool tooDeep = false;
    bool outOfRange = false;

private:
    static constexpr std::size_t indexFrom = 16;
    struct Open {
        Json* node;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    Json* target() {
        if (_open.empty()) return &root;
        Json* parent = _open.back().node;
        if (parent->is_array()) {
            auto& items = parent->get_ref<Json::array_t&>();
            items.emplace_back(nullptr);
            return &items.back();
        }
        return _slot;
    }
    bool place(Json value) {
        *target() = std::move(value);
        return true;
    }
    bool open(Json container) {
        if (static_cast<int>(_open.size()) >= maxJsonDepth) {
            tooDeep = true;
            return false;
        }
        Json* node = target();
        *node = std::move(container);
        _open.push_back(Open{node, nullptr});
        return true;
    }
    bool close() {
        _open.pop_back();
        return true;
    }

    std::vector<Open> _open;
    Json* _slot = nullptr;
};

}  // namespace

namespace {

// The document, or none when the body is not JSON; JSON past the parser's bounds or past what an
// answer may hold throws. The answer is counted first, building nothing: a document is built only
// for one within the bounds.
std::optional<Json> parseBounded(const QByteArray& body, const PageRows* page) {
    const AnswerShape shape = checkAnswerShape(body, page);
    // The document is never quoted: answers may carry personal data and tokens.
    if (shape.tooDeep)
        throw FormatException(QStringLiteral("Invalid JSON: nested deeper than %1 levels (source omitted)").arg(maxJsonDepth));
    if (shape.outOfRange) throw FormatException(QStringLiteral("Invalid JSON: number out of range (source omitted)"));
    if (!shape.parsed) return std::nullopt;
    DocumentBuilder builder;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(body.constBegin(), body.constEnd(), &builder);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed) return std::nullopt;
    return std::move(builder.root);
}

}  // namespace

Json parseJsonBody(const QByteArray& body, const PageRows* page) {
    if (body.trimmed().isEmpty()) return nullptr;
    std::optional<Json> document = parseBounded(body, page);
    if (!document) throw FormatException(QStringLiteral("Invalid JSON (source omitted)"));
    return std::move(*document);
}

std::optional<Json> parseJsonBodyIfJson(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return Json(nullptr);
    return parseBounded(body, nullptr);
}

void reportIgnoredKeys(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    QStringList names;
    for (const auto& key : keys) names << QString::fromStdString(key);
    QString line = QStringLiteral("API decode: ignored keys of an unexpected type: ") + names.join(QStringLiteral(", "));
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // Answers are often read on the JSON worker; the logger belongs to the user-interface thread.
    if (QThread::currentThread() == app->thread()) {
        Log::w(line);
        return;
    }
    QMetaObject::invokeMethod(app, [line = std::move(line)] { Log::w(line); }, Qt::QueuedConnection);
}

}  // namespace marvo
