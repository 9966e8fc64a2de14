#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace marvo {

// A request that changes the back office (or the fiscal module) went out and no verdict came
// back: the connection dropped after it was sent, it timed out, or a proxy or gateway answered
// for the server. It may have been carried out. The data layer throws this instead of the
// transport's failure so that the caller settles it (looks the record up) before anything is
// sent again; a screen never reads it as "failed".
class AnswerLost : public std::runtime_error {
public:
    explicit AnswerLost(const std::string& what) : std::runtime_error(what) {}
};

// The caller looked and still cannot tell whether the request was carried out (the look-up
// failed too). `messageKey` is what the screen says: not known, check the back office.
class OutcomeUnknown : public std::runtime_error {
public:
    explicit OutcomeUnknown(QString messageKey)
        : std::runtime_error("outcome unknown: " + messageKey.toStdString()), _messageKey(std::move(messageKey)) {}
    [[nodiscard]] const QString& messageKey() const { return _messageKey; }

private:
    QString _messageKey;
};

// The caller looked after a lost answer: the request was not carried out. A new press may send it
// again. `messageKey` is what the screen says.
class NotCarriedOut : public std::runtime_error {
public:
    explicit NotCarriedOut(QString messageKey)
        : std::runtime_error("not carried out: " + messageKey.toStdString()), _messageKey(std::move(messageKey)) {}
    [[nodiscard]] const QString& messageKey() const { return _messageKey; }

private:
    QString _messageKey;
};

// Whether a failure is an AnswerLost.
[[nodiscard]] inline bool isAnswerLost(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const AnswerLost&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The message key of an OutcomeUnknown or a NotCarriedOut, or an empty text for any other failure.
[[nodiscard]] inline QString settledMessageKey(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const OutcomeUnknown& unknown) {
        return unknown.messageKey();
    } catch (const NotCarriedOut& notDone) {
        return notDone.messageKey();
    } catch (...) {
        return {};
    }
}

}  // namespace marvo
