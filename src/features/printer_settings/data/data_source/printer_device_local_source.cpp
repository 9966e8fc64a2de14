/*
 * Lists the system printers once and resolves both saved choices against that same listing, so the
 * printers offered and the two chosen urls agree with each other.
 */
#include "features/printer_settings/data/data_source/printer_device_local_source.h"

#include "core/utils/printer/system_print_service.h"

namespace marvo {

QCoro::Task<PrinterDevicesEntity> PrinterDeviceLocalSource::getDevices(std::optional<QString> priceTagPrinterUrl,
                                                                       std::optional<QString> receiptPrinterUrl) {
    auto listing = _printers.listPrinters();
    const std::vector<Printer> printers = co_await listing;
    PrinterDevicesEntity devices;
    // A printer with an empty name is shown by its url: url "usb1" without a name becomes the
    // entry "usb1", "usb1".
    for (const Printer& printer : printers)
        devices.printers.push_back(PrinterDeviceEntity{printer.url, printer.name.isEmpty() ? printer.url : printer.name,
                                                       printer.isDefault});
    // When the selection finds no printer, the url stays nullopt.
    if (const auto receipt = selectSystemPrinter(printers, receiptPrinterUrl)) devices.receiptPrinterUrl = receipt->url;
    if (const auto priceTag = selectSystemPrinter(printers, priceTagPrinterUrl)) devices.priceTagPrinterUrl = priceTag->url;
    co_return devices;
}

}  // namespace marvo
