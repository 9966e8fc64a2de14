/*
 * Answers printer lookups through libcups. The object owns the native records it fetched and gives
 * callers plain copies that carry an integer handle; the media calls turn that handle back into
 * the native record, because libcups needs the record itself. Destination information is fetched
 * anew in each media call and freed before the call returns, while the records stay until a newer
 * lookup replaces them or the object is destroyed.
 */
#include <cups/cups.h>

#include "cups_api.h"

namespace marvo {
namespace {

class SystemCups final : public CupsApi {
public:
    SystemCups() = default;
    // Not copyable, because two objects holding the same record pointers would both free them.
    SystemCups(const SystemCups&) = delete;
    SystemCups& operator=(const SystemCups&) = delete;
    ~SystemCups() override {
        if (_named) cupsFreeDests(1, _named);
        if (_dests) cupsFreeDests(_count, _dests);
    }

    std::optional<CupsDestination> namedDestination(const QString& name) override {
        // cupsGetNamedDest reads a missing name as "the default printer"; an empty text names
        // no queue, so it must not turn into the default one.
        if (name.isEmpty()) return std::nullopt;
        // At most one named record is held, so the previous one is released first. The library
        // returns it as a list of one, hence the count of 1.
        if (_named) cupsFreeDests(1, _named);
        _named = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
        if (!_named) return std::nullopt;
        return describe(_named, namedHandle);
    }

    std::vector<CupsDestination> destinations() override {
        if (_dests) cupsFreeDests(_count, _dests);
        // Cleared before the new listing, so that native() and the destructor cannot meet the
        // freed array.
        _dests = nullptr;
        _count = cupsGetDests(&_dests);
        std::vector<CupsDestination> result;
        if (_count <= 0 || !_dests) return result;
        result.reserve(static_cast<std::size_t>(_count));
        for (int i = 0; i < _count; ++i) result.push_back(describe(&_dests[i], i));
        return result;
    }

    std::optional<std::vector<std::optional<CupsMedia>>> media(const CupsDestination& destination) override {
        cups_dest_t* dest = native(destination);
        if (!dest) return std::nullopt;
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        if (!info) return std::nullopt;
        std::vector<std::optional<CupsMedia>> result;
        const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
        // A failed index still takes its place in the result, so entry i stays the answer for
        // index i. A count of 0 gives an empty list, not nullopt.
        for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
                result.push_back(CupsMedia{QString::fromUtf8(size.media), size.width, size.length});
            else
                result.push_back(std::nullopt);
        }
        cupsFreeDestInfo(info);
        return result;
    }

    std::optional<CupsMedia> defaultMedia(const CupsDestination& destination) override {
        cups_dest_t* dest = native(destination);
        if (!dest) return std::nullopt;
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        if (!info) return std::nullopt;
        cups_size_t size{};
        const bool found = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) != 0;
        cupsFreeDestInfo(info);
        if (!found) return std::nullopt;
        return CupsMedia{QString::fromUtf8(size.media), size.width, size.length};
    }

private:
    // Negative, so it cannot collide with an index into _dests, and different from the -1 a
    // CupsDestination starts with, which native() resolves to null.
    static constexpr int namedHandle = -2;

    static CupsDestination describe(cups_dest_t* dest, int handle) {
        CupsDestination result;
        result.name = QString::fromUtf8(dest->name);
        if (dest->instance) result.instance = QString::fromUtf8(dest->instance);
        if (const char* info = cupsGetOption("printer-info", dest->num_options, dest->options))
            result.printerInfo = QString::fromUtf8(info);
        result.handle = handle;
        return result;
    }

    cups_dest_t* native(const CupsDestination& destination) const {
        if (destination.handle == namedHandle) return _named;
        // With _count at 3, handles 0 to 2 select a record and 3 gives null, which media() and
        // defaultMedia() turn into nullopt.
        if (destination.handle >= 0 && destination.handle < _count && _dests) return &_dests[destination.handle];
        return nullptr;
    }

    cups_dest_t* _named = nullptr;
    cups_dest_t* _dests = nullptr;
    int _count = 0;
};

}  // namespace

std::unique_ptr<CupsApi> systemCups() { return std::make_unique<SystemCups>(); }

}  // namespace marvo
