/*
 * Reads a failed request into a message, a code and optional structured detail. The constructor
 * runs handleError, which settles transport failures with a fixed text and otherwise parses the
 * server's error body, accepting several layouts. The result then serves the accessors, the what()
 * text and the plain ServerException made for the data layer.
 */
#include "core/network/errors/server_error.h"

#include "core/network/json_record.h"

namespace marvo {

namespace {

QString nullable(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }

// The text form of a JSON value: texts as they are, everything else as JSON, absent as "null".
QString textOf(const Json* value) {
    if (!value || value->is_null()) return QStringLiteral("null");
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

// An absent key gives nullptr, but a key set to null gives a pointer to a null value, so callers
// test for both. The pointer aims into the object and is valid only while that lives unchanged.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

QString ErrorData::toString() const {
    return QStringLiteral("ErrorData{code: %1, message: %2, data: %3}")
        .arg(code ? QString::number(*code) : QStringLiteral("null"), nullable(message),
             data ? QString::fromStdString(data->dump()) : QStringLiteral("null"));
}

// The base gets an empty text because message() and what() are overridden to read this class's own
// members.
ServerError::ServerError(const RequestFailure& failure)
    : ServerException(QString()), _kind(failure.kind()), _mayHaveLanded(failure.mayHaveLanded()) {
    handleError(failure);
    // Must follow handleError, since it renders the fields set there. The text is stored because
    // what() hands out a pointer into it.
    _what = toString().toStdString();
}

void ServerError::handleError(const RequestFailure& failure) {
    _statusCode = failure.status();
    using Kind = RequestFailure::Kind;
    switch (failure.kind()) {
    case Kind::connectionTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout: _errorMessage = QStringLiteral("Connection timeout"); return;
    case Kind::badCertificate: _errorMessage = QStringLiteral("Bad certificate"); return;
    case Kind::cancelled: _errorMessage = QStringLiteral("Canceled"); return;
    case Kind::connectionError: _errorMessage = QStringLiteral("Connection error"); return;
    case Kind::unknown:
        _errorMessage = failure.isAnswerTooLarge() ? QStringLiteral("Answer too large") : QStringLiteral("Something wrong");
        return;
    case Kind::badResponse: break;
    }
    if (!failure.response()) {
        _errorMessage = QStringLiteral("Unknown error");
        return;
    }
    const QByteArray& raw = failure.response()->body;
    // The same bounded parser as every answer: an error body nested too deep or with a number out
    // of range is a FormatException; a body that is no JSON at all is the message itself.
    std::optional<Json> parsed = parseJsonBodyIfJson(raw);
    // A body that is not JSON is wrapped as a JSON text, so "Bad Gateway" takes the same path
    // below as a quoted JSON string and becomes the message. A list such as [1,2] is shown as its
    // JSON.
    const Json body = parsed ? std::move(*parsed) : Json(raw.toStdString());
    if (!body.is_object()) {
        if (body.is_null()) _errorMessage = QStringLiteral("null");
        else if (body.is_string()) _errorMessage = QString::fromStdString(body.get<std::string>());
        else _errorMessage = QString::fromStdString(body.dump());
        return;
    }
    // Read before the error member, so the detail is kept whichever layout the message uses. A
    // "data" that is not an object is passed over.
    if (const Json* data = member(body, "data"); data && data->is_object()) {
        ErrorData detail;
        if (const Json* c = member(*data, "error_code"); c && !c->is_null()) {
            // A wrong type throws out of the constructor, so no ServerError comes to exist:
            // "error_code": "12" ends here, while an absent or null code is accepted.
            if (!c->is_number_integer()) throw JsonDecodeError("data.error_code", "an integer");
            detail.code = c->get<qint64>();
        }
        if (const Json* m = member(*data, "message"); m && !m->is_null()) {
            if (!m->is_string()) throw JsonDecodeError("data.message", "a text");
            detail.message = QString::fromStdString(m->get<std::string>());
        }
        if (const Json* d = member(*data, "data"); d && !d->is_null()) detail.data = *d;
        // Set even when all three members were absent, so "data": {} gives an ErrorData with
        // nothing in it.
        _errorData = detail;
    }
    const Json* error = member(body, "error");
    const Json* topMessage = member(body, "message");
    if (!error || error->is_null()) {
        // Servers that put their reason only in a top-level "message" would otherwise show an
        // empty text; keep it.
        if (topMessage && topMessage->is_string()) _errorMessage = textOf(topMessage);
        return;
    }
    if (error->is_object()) {
        // For {"error": {"message": "No stock", "code": 17}} the message is "No stock" and the
        // code "17". A missing member becomes the text "null".
        _errorMessage = textOf(member(*error, "message"));
        _errorCode = textOf(member(*error, "code"));
    } else if (error->is_string()) {
        _errorMessage = textOf(error);
    } else {
        // An error of another type, such as true or a number, says nothing readable, so the
        // top-level message is used, or "null" without one.
        _errorMessage = textOf(topMessage);
    }
}

QString ServerError::toString() const {
    // One arg call with all four texts fills the places in a single pass, so a "%3" inside a
    // server message is not taken for a place.
    return QStringLiteral("ServerError{_statusCode: %1, _errorMessage: %2, _errorCode: %3, _errorData: %4}")
        .arg(_statusCode ? QString::number(*_statusCode) : QStringLiteral("null"), _errorMessage, _errorCode,
             _errorData ? _errorData->toString() : QStringLiteral("null"));
}

// Returns a plain ServerException by value: the failure kind, mayHaveLanded and the ErrorData are
// not carried over. The code is always set, as an empty JSON text when the server gave none.
ServerException ServerError::toServerException() const {
    return ServerException(_errorMessage, Json(_errorCode.toStdString()), _statusCode);
}

}  // namespace marvo
