#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace marvo {

class CupsApi;
class HostChannels;
class MethodReply;
struct MethodCall;

using CupsApiFactory = std::function<std::unique_ptr<CupsApi>()>;

struct PaperSize {
    QString name;
    double widthMm = 0;
    double heightMm = 0;
    bool operator==(const PaperSize&) const = default;
};

// Lower-cased, with only Unicode letters and numbers kept: "Front Desk_Printer-2" and
// "frontdeskprinter2" name the same printer.
QString normalisedPrinterName(const QString& text);

// The paper sizes of the printer that CUPS knows under `printerName` (its queue name, or a text
// that matches the queue name, name and instance, or its description once normalised): its
// media list without repeated sizes, else its default media as "Default", else nothing.
std::vector<PaperSize> paperSizes(const QString& printerName, CupsApi& cups);

// The "marvo/printer_capabilities" handler: "getPaperSizes" with {"printerUrl": name}.
MethodReply handlePrinterCapabilitiesCall(const MethodCall& call, const CupsApiFactory& cups);

// Installs the handler; every call opens CUPS afresh through `cups`.
void registerPrinterCapabilitiesChannel(HostChannels& channels, CupsApiFactory cups);

}  // namespace marvo
