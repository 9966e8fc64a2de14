/*
 * Reads a websocket message into WebsocketData and renders it as text. fromJson accepts only a
 * text correlation id, while correlationIdText also accepts numbers, so a message can yield an id
 * there and still be refused by fromJson.
 */
#include "core/network/websocket/websocket_data.h"

namespace marvo {

QString toString(StatusCode code) {
    return code == StatusCode::success ? QStringLiteral("StatusCode.success") : QStringLiteral("StatusCode.fail");
}

WebsocketData WebsocketData::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonDecodeError("(message)", "an object");
    // Starts as a failure with null data and error, so absent keys need no branch.
    WebsocketData out;
    const auto status = json.find("status_code");
    // Only the integer 200 counts; the text "200" is a failure, as the server means it.
    if (status != json.end() && status->is_number_integer() && status->get<qint64>() == 200)
        out.statusCode = StatusCode::success;
    if (auto it = json.find("data"); it != json.end()) out.data = *it;
    if (auto it = json.find("error"); it != json.end()) out.error = *it;
    // A null id is treated like an absent one and leaves the field empty.
    if (auto it = json.find("correlation_id"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) throw JsonDecodeError("correlation_id", "a text");
        out.correlationId = QString::fromStdString(it->get<std::string>());
    }
    return out;
}

// Shows only the JSON type of the data, but writes the error out in full.
QString WebsocketData::toString() const {
    auto typeName = [](const Json& j) -> QString {
        if (j.is_null()) return QStringLiteral("null");
        return QString::fromLatin1(j.type_name());
    };
    // All texts go into one arg call, so a "%1" inside the id or error is not substituted again.
    return QStringLiteral("WebsocketData(statusCode: %1, correlationId: %2, dataType: %3, error: %4)")
        .arg(marvo::toString(statusCode), correlationId.value_or(QStringLiteral("null")), typeName(data),
             error.is_null() ? QStringLiteral("null") : QString::fromStdString(error.dump()));
}

QString correlationIdText(const Json& message) {
    if (!message.is_object()) return {};
    const auto it = message.find("correlation_id");
    if (it == message.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    // Integers have returned above, so this handles fractional numbers: 1.5 gives "1.5".
    if (it->is_number()) return QString::fromStdString(it->dump());
    // Booleans, arrays and objects give no id.
    return {};
}

}  // namespace marvo
