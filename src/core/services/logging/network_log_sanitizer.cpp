#include "core/services/logging/network_log_sanitizer.h"

#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace marvo {

QString NetworkLogSanitizer::bounded(const QString& text) {
    if (text.size() <= maxErrorChars) return text;
    return text.left(maxErrorChars) + QStringLiteral("\u2026 [truncated]");
}

QString NetworkLogSanitizer::safeError(const QString& text) { return bounded(text); }

QString NetworkLogSanitizer::safeError(const std::exception& error) {
    if (const auto* format = dynamic_cast<const FormatException*>(&error)) {
        QString text = QStringLiteral("FormatException: ") + bounded(format->message());
        if (format->source()) text += QStringLiteral(": ") + bounded(*format->source());
        return bounded(text);
    }
    if (const auto* http = dynamic_cast<const HttpClientError*>(&error)) {
        const QString status = http->status() ? QString::number(*http->status()) : QStringLiteral("none");
        return QStringLiteral("HTTP %1 (status %2)").arg(http->kind(), status);
    }
    const char* what = error.what();
    if (what && *what) return bounded(QString::fromUtf8(what));
    return QString::fromLatin1(typeid(error).name()) + QStringLiteral(" (details omitted)");
}

QString NetworkLogSanitizer::safeError(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("null (details omitted)");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return safeError(e);
    } catch (...) {
        return QStringLiteral("unknown (details omitted)");
    }
}

}  // namespace marvo

namespace marvo {

namespace {

using Json = nlohmann::ordered_json;

constexpr int reserve = 128;
constexpr int nodeCost = 16;
constexpr int maxNodes = 128;
constexpr int maxDepth = 5;
constexpr int maxEntries = 32;
constexpr int maxKeyChars = 80;
constexpr int maxTextChars = 512;

qint64 encodedBytes(const Json& value) { return static_cast<qint64>(NetworkLogSanitizer::encode(value).size()); }

// Walks a value once, sharing one room, one node count and one truncated flag over the whole
// value, so a large early entry leaves less room for later ones.
class SnapshotWalker {
public:
    explicit SnapshotWalker(int budget) : _room(std::max(0, budget - reserve)) {}

    Json read(const Json& value, int depth) {
        if (_room < reserve || depth > maxDepth) return cut();
        if (_nodes >= maxNodes) return cut();
        ++_nodes;
        _room -= nodeCost;
        switch (value.type()) {
            case Json::value_t::null:
            case Json::value_t::boolean:
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned: return value;
            case Json::value_t::number_float: {
                const double d = value.get<double>();
                return std::isfinite(d) ? value : Json("[non-finite]");
            }
            case Json::value_t::string: {
                const QString text = QString::fromStdString(value.get_ref<const std::string&>());
                if (text.size() > maxTextChars) {
                    _truncated = true;
                    return "[text omitted]";
                }
                return take(value) ? value : Json();
            }
            case Json::value_t::object: return readMap(value, depth);
            case Json::value_t::array: return readList(value, depth);
            default: return "[unsupported object]";
        }
    }

    // Metadata maps stand in for data the capture never keeps; they cost what they encode to.
    Json meta(Json map) {
        if (_room < reserve) return cut();
        if (_nodes >= maxNodes) return cut();
        ++_nodes;
        _room -= nodeCost;
        return take(map) ? map : Json();
    }

    [[nodiscard]] bool truncated() const { return _truncated; }

private:
    Json cut() {
        _truncated = true;
        return nullptr;
    }
    bool take(const Json& value) {
        const qint64 cost = encodedBytes(value);
        if (_room < cost) {
            _truncated = true;
            return false;
        }
        _room -= static_cast<int>(cost);
        return true;
    }

    Json readMap(const Json& map, int depth) {
        Json out = Json::object();
        int looked = 0;
        for (const auto& [key, item] : map.items()) {
            if (looked >= maxEntries || _room < reserve || _nodes >= maxNodes || out.size() >= maxEntries) {
                _truncated = true;
                break;
            }
            ++looked;
            if (QString::fromStdString(key).size() > maxKeyChars) {
                _truncated = true;
                continue;
            }
            const qint64 cost = encodedBytes(Json(key));
            if (_room < cost + reserve) {
                _truncated = true;
                return out;
            }
            _room -= static_cast<int>(cost);
            out[key] = read(item, depth + 1);
        }
        return out;
    }

    Json readList(const Json& list, int depth) {
        Json out = Json::array();
        for (const Json& item : list) {
            if (_room < reserve || _nodes >= maxNodes || out.size() >= maxEntries) {
                _truncated = true;
                break;
            }
            out.push_back(read(item, depth + 1));
        }
        return out;
    }

    int _room;
    int _nodes = 0;
    bool _truncated = false;
};

QString lower(const QString& s) { return s.toLower(); }

}  // namespace

const char* const NetworkLogSanitizer::credentialMask = "[masked]";

std::string NetworkLogSanitizer::encode(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool NetworkLogSanitizer::isCredentialName(const QString& name) {
    static const char* const parts[] = {"password", "token", "secret", "cookie", "authorization"};
    const QString key = lower(name);
    for (const char* part : parts)
        if (key.contains(QLatin1String(part))) return true;
    return false;
}

Json NetworkLogSanitizer::masked(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.items())
            out[key] = isCredentialName(QString::fromStdString(key)) ? Json(credentialMask) : masked(item);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) out.push_back(masked(item));
        return out;
    }
    return value;
}

Json NetworkLogSanitizer::snapshot(const CaptureBody& body, int budget) {
    SnapshotWalker walker(budget);
    Json value;
    Json originalBytes;
    if (const auto* json = std::get_if<Json>(&body)) {
        value = walker.read(masked(*json), 0);
    } else if (const auto* binary = std::get_if<CapturedBinary>(&body)) {
        value = walker.meta(Json{{"kind", "binary"}, {"bytes", binary->bytes}});
        originalBytes = binary->bytes;
    } else {
        const auto& form = std::get<CapturedFormData>(body);
        value = walker.meta(Json{{"kind", "form data"}, {"fields", form.fields}, {"files", form.files}});
    }
    Json out = Json::object();
    out["value"] = value;
    out["truncated"] = walker.truncated();
    out["capturedBytes"] = encodedBytes(value);
    out["originalBytes"] = originalBytes;
    if (walker.truncated()) out["reason"] = "capture limit";
    return out;
}

Json NetworkLogSanitizer::headers(const std::vector<std::pair<QByteArray, QByteArray>>& headers) {
    Json map = Json::object();
    for (const auto& [name, value] : headers) {
        const std::string key = name.toStdString();
        // Repeated headers are one comma-separated value, as HTTP defines them.
        if (map.contains(key))
            map[key] = map[key].get<std::string>() + ", " + value.toStdString();
        else
            map[key] = value.toStdString();
    }
    return snapshot(CaptureBody{map}, headerBudget);
}

QString NetworkLogSanitizer::url(const QUrl& url) {
    QUrl copy = url;
    if (!copy.password().isEmpty()) copy.setPassword(QString::fromLatin1(credentialMask));
    QUrlQuery query(copy);
    if (!query.isEmpty()) {
        auto items = query.queryItems(QUrl::FullyEncoded);
        bool changed = false;
        for (auto& [name, value] : items) {
            if (isCredentialName(QUrl::fromPercentEncoding(name.toUtf8()))) {
                value = QString::fromLatin1(credentialMask);
                changed = true;
            }
        }
        if (changed) {
            QUrlQuery safe;
            safe.setQueryItems(items);
            copy.setQuery(safe.query(QUrl::FullyEncoded), QUrl::StrictMode);
        }
    }
    const QString text = copy.toString();
    if (text.size() > maxUrlChars) return QStringLiteral("[URL omitted: length limit]");
    return text;
}

Json NetworkLogSanitizer::decodeText(const QString& text) {
    const QString start = text.trimmed();
    if (start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('['))) {
        Json parsed = Json::parse(text.toStdString(), nullptr, false);
        if (!parsed.is_discarded()) return parsed;
    }
    return text.toStdString();
}

CaptureBody NetworkLogSanitizer::decodeBody(const QByteArray& bytes, const QByteArray& contentType) {
    if (bytes.isEmpty()) return Json();
    const QByteArray type = contentType.toLower();
    if (type.contains("x-www-form-urlencoded")) {
        Json fields = Json::object();
        const QUrlQuery form(QString::fromUtf8(bytes));
        for (const auto& [name, value] : form.queryItems(QUrl::FullyDecoded)) fields[name.toStdString()] = value.toStdString();
        return fields;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    const bool isText = !decoder.hasError() && !bytes.contains('\0');
    if (type.contains("json") || (type.isEmpty() && isText)) {
        Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!parsed.is_discarded()) return parsed;
    }
    if (isText && (type.isEmpty() || type.startsWith("text/") || type.contains("json") || type.contains("xml") ||
                   type.contains("javascript")))
        return text.toStdString();
    return CapturedBinary{bytes.size()};
}

}  // namespace marvo
