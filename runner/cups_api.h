#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace marvo {

// One media size as CUPS reports it; width and length in hundredths of a millimetre.
struct CupsMedia {
    QString name;
    int width = 0;
    int length = 0;
};

// A CUPS destination, reduced to what the paper-size lookup reads of it.
struct CupsDestination {
    QString name;
    QString instance;                   // empty when the destination has no instance
    std::optional<QString> printerInfo;  // its "printer-info" option, when set
    int handle = -1;                    // the CupsApi object's own reference to the native record
};

// The few CUPS calls the printer-capabilities channel makes, behind an interface so that the
// matching, de-duplication and units are tested without a print server. One object serves
// one lookup: destinations it hands out stay valid until it is destroyed.
class CupsApi {
public:
    virtual ~CupsApi() = default;

    // cupsGetNamedDest on the default connection, the name unchanged, no instance.
    virtual std::optional<CupsDestination> namedDestination(const QString& name) = 0;
    // cupsGetDests, in the order CUPS lists them.
    virtual std::vector<CupsDestination> destinations() = 0;
    // cupsCopyDestInfo, then cupsGetDestMediaCount and cupsGetDestMediaByIndex (media flags 0)
    // for each index. nullopt: no destination information. An entry is nullopt when the call
    // for that index failed.
    virtual std::optional<std::vector<std::optional<CupsMedia>>> media(const CupsDestination& destination) = 0;
    // The destination's default media ("media" option, else the printer's default), when CUPS
    // knows one.
    virtual std::optional<CupsMedia> defaultMedia(const CupsDestination& destination) = 0;
};

// Opens the system's CUPS for one lookup.
std::unique_ptr<CupsApi> systemCups();

}  // namespace marvo
