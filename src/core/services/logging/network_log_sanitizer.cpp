#include "core/services/logging/network_log_sanitizer.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "core/utils/json_value_events.h"
#include "core/utils/ordered_json.h"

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
// Masking walks values parsed elsewhere; nothing real nests this deep.
constexpr int maxMaskDepth = 200;

qint64 encodedBytes(const Json& value) { return static_cast<qint64>(NetworkLogSanitizer::encode(value).size()); }

// Appends a member without looking the key up: the callers know it is new or accept a repeat.
void appendMember(Json& object, std::string key, Json value) {
    static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>()).emplace_back(std::move(key), std::move(value));
}

// Walks a value once, sharing one room, one node count and one truncated flag over the whole
// value, so a large early entry leaves less room for later ones. Credential keys are masked and
// kept texts pass through the text mask on the way.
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
                Json safe = NetworkLogSanitizer::maskedText(text).toStdString();
                return take(safe) ? safe : Json();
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

    void markTruncated() { _truncated = true; }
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
            const QString name = QString::fromStdString(key);
            if (name.size() > maxKeyChars) {
                _truncated = true;
                continue;
            }
            const qint64 cost = encodedBytes(Json(key));
            if (_room < cost + reserve) {
                _truncated = true;
                return out;
            }
            _room -= static_cast<int>(cost);
            out[key] = NetworkLogSanitizer::isCredentialName(name) ? read(Json(NetworkLogSanitizer::credentialMask), depth + 1)
                                                                   : read(item, depth + 1);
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

// Builds from parser events only what a snapshot can show: containers down to one level below
// the snapshot's depth, one entry more per container than it keeps, one node more than it
// visits. Everything else is skipped without being built, and the parse stops once nothing more
// could be kept. Nesting costs a counter, never a stack frame.
class SnapshotBuilder : public JsonValueEvents<SnapshotBuilder> {
    friend class JsonValueEvents<SnapshotBuilder>;

public:
    bool key(string_t& name) override {
        if (_skipping > 0) return true;
        Open& top = _open.back();
        if (top.entries >= maxEntries + 1) {
            _skipNext = true;
            dropped = true;
            if (_open.size() == 1) _rootFull = true;
            return keepGoing();
        }
        _skipNext = false;
        _key = std::move(name);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        errorAt = position;
        return false;
    }

    Json root;
    bool full = false;      // stopped early: nothing more could be kept
    bool dropped = false;   // something was skipped
    std::optional<std::size_t> errorAt;

private:
    struct Open {
        Json* node;
        int entries = 0;
    };

    // Where the next value goes, or null when it is skipped.
    Json* slot() {
        if (_skipping > 0) return nullptr;
        if (_open.empty()) return &root;
        Open& top = _open.back();
        if (top.node->is_object() && _skipNext) return nullptr;
        if (top.entries >= maxEntries + 1 || static_cast<int>(_open.size()) > maxDepth + 1 || _nodes > maxNodes) {
            dropped = true;
            if (_open.size() == 1) _rootFull = true;
            return nullptr;
        }
        ++top.entries;
        ++_nodes;
        if (top.node->is_array()) {
            auto& items = top.node->get_ref<Json::array_t&>();
            items.emplace_back(nullptr);
            return &items.back();
        }
        auto& members = static_cast<Json::object_t::Container&>(top.node->get_ref<Json::object_t&>());
        members.emplace_back(std::move(_key), nullptr);
        return &members.back().second;
    }
    bool place(Json value) {
        if (Json* at = slot()) *at = std::move(value);
        return keepGoing();
    }
    bool open(Json container) {
        Json* at = slot();
        if (!at) {
            ++_skipping;
            return keepGoing();
        }
        *at = std::move(container);
        _open.push_back(Open{at});
        return true;
    }
    bool close() {
        if (_skipping > 0) {
            --_skipping;
            return keepGoing();
        }
        _open.pop_back();
        return true;
    }
    bool keepGoing() {
        // Past the node budget, or past the entries of the outermost container: no later event
        // can add anything.
        if (_nodes > maxNodes || _rootFull) {
            full = true;
            return false;
        }
        return true;
    }

    std::vector<Open> _open;
    std::string _key;
    bool _skipNext = false;
    bool _rootFull = false;
    int _skipping = 0;
    int _nodes = 0;
};

enum class JsonOutcome { whole, partial, invalid };

struct ScannedJson {
    JsonOutcome outcome;
    Json value;
};

// `cutBefore`: the bytes are already only the head of a longer body.
ScannedJson scanJson(const QByteArray& bytes, bool cutBefore = false) {
    const qsizetype length = std::min<qsizetype>(bytes.size(), NetworkLogSanitizer::scanBytes);
    const bool cut = cutBefore || length < bytes.size();
    SnapshotBuilder builder;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(bytes.constData(), bytes.constData() + length, &builder);
    } catch (const std::exception&) {
        return {JsonOutcome::invalid, nullptr};
    }
    if (parsed) return {builder.dropped || cut ? JsonOutcome::partial : JsonOutcome::whole, std::move(builder.root)};
    if (builder.full) return {JsonOutcome::partial, std::move(builder.root)};
    // An error where the scan stopped is the end of what was read, not a fault of the body.
    if (cut && builder.errorAt && *builder.errorAt >= static_cast<std::size_t>(length))
        return {JsonOutcome::partial, std::move(builder.root)};
    return {JsonOutcome::invalid, nullptr};
}

bool looksLikeJson(const QByteArray& bytes) {
    for (const char c : bytes.left(256)) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' || c == '[';
    }
    return false;
}

// Form fields by name, decoded; the first ones only, as many as a snapshot shows and one more.
CaptureBody decodeForm(const QByteArray& bytes) {
    Json fields = Json::object();
    qsizetype from = 0;
    int kept = 0;
    while (from <= bytes.size() && kept <= maxEntries) {
        qsizetype end = bytes.indexOf('&', from);
        if (end < 0) end = bytes.size();
        QByteArray pair = bytes.mid(from, end - from);
        from = end + 1;
        if (pair.isEmpty()) continue;
        pair.replace('+', ' ');
        const qsizetype eq = pair.indexOf('=');
        const QString name = QUrl::fromPercentEncoding(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1));
        appendMember(fields, name.toStdString(), value.toStdString());
        ++kept;
    }
    if (from <= bytes.size()) return CapturedPartial{std::make_shared<Json>(std::move(fields))};
    return fields;
}

CaptureBody fromScan(ScannedJson scanned) {
    if (scanned.outcome == JsonOutcome::partial) return CapturedPartial{std::make_shared<Json>(std::move(scanned.value))};
    return std::move(scanned.value);
}

bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

// The name's words, lower case: split at anything not a letter or digit and where a lower-case
// letter meets an upper-case one ("accessToken", "X-Api-Key", "card_number").
QStringList wordsOf(const QString& name) {
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (!isWordChar(c)) {
            if (!word.isEmpty()) words << std::exchange(word, QString());
            continue;
        }
        if (c.isUpper() && i > 0 && name[i - 1].isLower() && !word.isEmpty()) words << std::exchange(word, QString());
        word += c.toLower();
    }
    if (!word.isEmpty()) words << word;
    return words;
}

}  // namespace

const char* const NetworkLogSanitizer::credentialMask = "[masked]";

namespace {

// The content of XML elements named like a credential: <password>...</password>,
// <ns:pin><![CDATA[...]]></ns:pin>.
QString maskedElements(const QString& text) {
    static const QRegularExpression element(
        QStringLiteral(R"RX(<([A-Za-z_][A-Za-z0-9_.:\-]*)(\s[^<>]*)?>(<!\[CDATA\[.*?\]\]>|[^<]*)</\1\s*>)RX"),
        QRegularExpression::DotMatchesEverythingOption);
    if (!text.contains(QLatin1Char('<'))) return text;
    QString result;
    qsizetype last = 0;
    auto matches = element.globalMatch(text);
    while (matches.hasNext()) {
        const auto m = matches.next();
        if (m.capturedLength(3) == 0 || m.captured(3) == QLatin1String(NetworkLogSanitizer::credentialMask)) continue;
        if (!NetworkLogSanitizer::isCredentialName(m.captured(1))) continue;
        result += QStringView(text).mid(last, m.capturedStart(3) - last);
        result += QLatin1String(NetworkLogSanitizer::credentialMask);
        last = m.capturedEnd(3);
    }
    if (last == 0) return text;
    result += QStringView(text).mid(last);
    return result;
}

}  // namespace

std::string NetworkLogSanitizer::encode(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool NetworkLogSanitizer::isCredentialName(const QString& name) {
    static const QLatin1String anywhere[] = {
        QLatin1String("password"), QLatin1String("token"),   QLatin1String("secret"),        QLatin1String("signature"),
        QLatin1String("session"),  QLatin1String("cookie"),  QLatin1String("authorization"), QLatin1String("sms_code"),
        QLatin1String("smscode"),  QLatin1String("passwd"),  QLatin1String("apikey"),
    };
    static const QLatin1String wordParts[] = {
        QLatin1String("pass"), QLatin1String("pwd"), QLatin1String("pin"), QLatin1String("otp"),
        QLatin1String("key"),  QLatin1String("sig"), QLatin1String("card"),
    };
    // Card data under its short names; whole words only ("span" and "company" stay readable).
    static const QLatin1String wholeWords[] = {
        QLatin1String("pan"), QLatin1String("cvv"), QLatin1String("cvv2"), QLatin1String("cvc"), QLatin1String("cvc2"),
    };
    const QStringList words = wordsOf(name);
    const QString joined = words.join(QLatin1Char('_'));
    for (const QLatin1String part : anywhere)
        if (joined.contains(part)) return true;
    for (const QString& word : words) {
        for (const QLatin1String part : wordParts)
            if (word.startsWith(part) || word.endsWith(part)) return true;
        for (const QLatin1String whole : wholeWords)
            if (word == whole) return true;
    }
    return false;
}

QString NetworkLogSanitizer::maskedText(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("\\b(Bearer|Basic|Token)(\\s+)[A-Za-z0-9\\-._~+/=]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The name and separator of name=value, name: value, "name": "value" and their kin; the
    // value is looked at only after a credential name, so a pair inside another pair's value
    // ("url": "https://h/?api_key=...") is found too.
    static const QRegularExpression name(QStringLiteral(R"RX((["']?)([A-Za-z0-9_.\-\[\]]+)\1\s*[:=]\s*)RX"));
    static const QRegularExpression value(QStringLiteral(R"RX("(?:[^"\\]|\\.)*"?|'[^']*'?|[^\s&,;"'}\]<]+)RX"));
    const QString out = QString(text).replace(scheme, QStringLiteral("\\1\\2") + QLatin1String(credentialMask));
    QString result;
    qsizetype last = 0;
    qsizetype from = 0;
    while (from < out.size()) {
        const auto n = name.match(out, from);
        if (!n.hasMatch()) break;
        from = n.capturedEnd(0);
        if (!isCredentialName(n.captured(2))) continue;
        const auto v = value.match(out, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!v.hasMatch() || v.capturedLength(0) == 0) continue;
        const QString found = v.captured(0);
        from = v.capturedEnd(0);
        if (found == QLatin1String(credentialMask)) continue;
        const bool quoted = found.startsWith(QLatin1Char('"')) || found.startsWith(QLatin1Char('\''));
        result += QStringView(out).mid(last, v.capturedStart(0) - last);
        result += quoted ? found.left(1) + QLatin1String(credentialMask) + found.left(1) : QString::fromLatin1(credentialMask);
        last = from;
    }
    if (last != 0) {
        result += QStringView(out).mid(last);
    } else {
        result = out;
    }
    return maskedElements(result);
}

namespace {
Json maskedWithin(const Json& value, int depth) {
    if (depth > maxMaskDepth) return "[omitted: nested too deep]";
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.items())
            appendMember(out, key,
                         NetworkLogSanitizer::isCredentialName(QString::fromStdString(key))
                             ? Json(NetworkLogSanitizer::credentialMask)
                             : maskedWithin(item, depth + 1));
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) out.push_back(maskedWithin(item, depth + 1));
        return out;
    }
    if (value.is_string()) return NetworkLogSanitizer::maskedText(QString::fromStdString(value.get<std::string>())).toStdString();
    return value;
}
}  // namespace

Json NetworkLogSanitizer::masked(const Json& value) { return maskedWithin(value, 0); }

Json NetworkLogSanitizer::snapshot(const CaptureBody& body, int budget) {
    SnapshotWalker walker(budget);
    Json value;
    Json originalBytes;
    if (const auto* json = std::get_if<Json>(&body)) {
        value = walker.read(*json, 0);
    } else if (const auto* partial = std::get_if<CapturedPartial>(&body)) {
        value = partial->value ? walker.read(*partial->value, 0) : Json();
        walker.markTruncated();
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

namespace {

QString percentEncoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A decoded query value with what it carries masked: JSON by its keys, any other text by the
// text mask (an encoded "&password=..." or "api_key: ..." inside it).
QString maskedValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    if (looksLikeJson(bytes)) {
        ScannedJson scanned = scanJson(bytes);
        if (scanned.outcome == JsonOutcome::whole) {
            const Json safe = NetworkLogSanitizer::masked(scanned.value);
            return safe == scanned.value ? value : QString::fromStdString(NetworkLogSanitizer::encode(safe));
        }
        // Only what the scan kept: a credential past it cannot be looked for.
        if (scanned.outcome == JsonOutcome::partial) {
            return QString::fromStdString(NetworkLogSanitizer::encode(NetworkLogSanitizer::masked(scanned.value)));
        }
    }
    return NetworkLogSanitizer::maskedText(value);
}

// "a=1&b=2" (or "a=1;b=2") with the value of every credential name masked and the credentials
// that other values carry masked inside them; nullopt when nothing changed.
std::optional<QString> maskedPairs(const QString& encoded) {
    static const QRegularExpression separator(QStringLiteral("[&;]"));
    QString result;
    bool changed = false;
    qsizetype from = 0;
    while (from <= encoded.size()) {
        const auto next = separator.match(encoded, from);
        const qsizetype end = next.hasMatch() ? next.capturedStart(0) : encoded.size();
        QString item = encoded.mid(from, end - from);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        const QString rawValue = eq < 0 ? item : item.mid(eq + 1);
        const QString value = QUrl::fromPercentEncoding(QString(rawValue).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        if (eq >= 0 && NetworkLogSanitizer::isCredentialName(name)) {
            item = item.left(eq + 1) + percentEncoded(QString::fromLatin1(NetworkLogSanitizer::credentialMask));
            changed = true;
        } else if (const QString safe = maskedValue(value); safe != value) {
            item = (eq < 0 ? QString() : item.left(eq + 1)) + percentEncoded(safe);
            changed = true;
        }
        result += item;
        if (!next.hasMatch()) break;
        result += next.captured(0);
        from = next.capturedEnd(0);
    }
    if (!changed) return std::nullopt;
    return result;
}

}  // namespace

QString NetworkLogSanitizer::url(const QUrl& url) {
    QUrl copy = url;
    // Whatever sits in the user information is a credential: a name can be a token as well.
    if (!copy.userName().isEmpty()) copy.setUserName(QString::fromLatin1(credentialMask));
    if (!copy.password().isEmpty()) copy.setPassword(QString::fromLatin1(credentialMask));
    if (copy.hasQuery())
        if (auto safe = maskedPairs(copy.query(QUrl::FullyEncoded))) copy.setQuery(*safe, QUrl::StrictMode);
    if (copy.hasFragment()) {
        const QString fragment = copy.fragment(QUrl::FullyEncoded);
        if (auto safe = maskedPairs(fragment)) copy.setFragment(*safe, QUrl::StrictMode);
        else copy.setFragment(maskedText(copy.fragment()));
    }
    const QString text = copy.toString();
    if (text.size() > maxUrlChars) return QStringLiteral("[URL omitted: length limit]");
    return text;
}

CaptureBody NetworkLogSanitizer::decodeText(const QString& text) {
    // The scan reads bytes; a frame far beyond it is cut first (each character is at most
    // three bytes of UTF-8).
    const QByteArray bytes = text.left(scanBytes).toUtf8();
    if (looksLikeJson(bytes)) {
        ScannedJson scanned = scanJson(bytes, text.size() > scanBytes);
        if (scanned.outcome != JsonOutcome::invalid) return fromScan(std::move(scanned));
    }
    if (text.size() > maxTextChars) return Json(text.left(maxTextChars + 1).toStdString());
    return Json(text.toStdString());
}

CaptureBody NetworkLogSanitizer::decodeBody(const QByteArray& bytes, const QByteArray& contentType) {
    if (bytes.isEmpty()) return Json();
    const QByteArray type = contentType.toLower();
    if (type.contains("x-www-form-urlencoded")) return decodeForm(bytes);
    // Text-ness and the kept text come from the head: a text past it is longer than any text a
    // snapshot keeps (three bytes of UTF-8 at most per character).
    const QByteArray head = bytes.left(4 * maxTextChars);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(head);
    const bool isText = !decoder.hasError() && !head.contains('\0');
    const bool textual = type.isEmpty() || type.startsWith("text/") || type.contains("json") || type.contains("xml") ||
                         type.contains("javascript");
    if (type.contains("json") || (isText && textual && looksLikeJson(head))) {
        ScannedJson scanned = scanJson(bytes);
        if (scanned.outcome != JsonOutcome::invalid) return fromScan(std::move(scanned));
    }
    // What is kept as text passes the text mask in the snapshot, whatever it claimed to be.
    if (isText && textual) return Json(text.toStdString());
    return CapturedBinary{bytes.size()};
}

}  // namespace marvo
