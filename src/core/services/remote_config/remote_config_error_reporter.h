#pragma once

#include <QString>

#include <deque>
#include <exception>

namespace marvo {

// Logs each kind of remote-configuration failure once and counts the repeats, so an offline
// machine does not fill the log every five minutes.
class RemoteConfigErrorReporter {
public:
    static constexpr std::size_t maxSignatures = 64;
    static constexpr int maxTextLength = 240;

    void report(const QString& operation, const std::exception_ptr& error, const QString& stackTrace = {});
    // Logs how many repeats were suppressed (when any) and starts counting afresh.
    void reportSuppressedSummary();
    [[nodiscard]] int suppressedCount() const { return _suppressed; }

    struct Signature {
        QString cause;
        QString code;
        QString plugin;
        QString type;
        bool operator==(const Signature&) const = default;
    };

private:
    std::deque<Signature> _seen;
    int _suppressed = 0;
};

}  // namespace marvo
