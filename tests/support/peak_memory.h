#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARVO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MARVO_TEST_ASAN 1
#endif
#if defined(MARVO_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#endif

namespace marvo::test {

// The heap's high-water mark while it lives, over what was in use when it began: a thread looks at
// the bytes the allocator has handed out (AddressSanitizer's own count in the sanitized build, the
// C library's otherwise) every millisecond. Building a gigabyte takes far longer than that, so the
// peak of anything that matters is seen.
class PeakMemory {
public:
    PeakMemory() : _base(inUse()), _peak(_base) {
        _watch = std::thread([this] {
            while (!_stop.load()) {
                note();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PeakMemory() { stop(); }
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

    // The most in use at once beyond the start, in bytes; stops the watch.
    qint64 stop() {
        if (_watch.joinable()) {
            _stop.store(true);
            _watch.join();
        }
        note();
        return _peak.load() - _base;
    }

private:
    static qint64 inUse() {
#if defined(MARVO_TEST_ASAN)
        return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
        const struct mallinfo2 info = mallinfo2();
        return static_cast<qint64>(info.uordblks + info.hblkhd);
#endif
    }
    void note() {
        const qint64 now = inUse();
        qint64 seen = _peak.load();
        while (now > seen && !_peak.compare_exchange_weak(seen, now)) {}
    }

    qint64 _base;
    std::atomic<qint64> _peak;
    std::atomic<bool> _stop{false};
    std::thread _watch;
};

}  // namespace marvo::test
