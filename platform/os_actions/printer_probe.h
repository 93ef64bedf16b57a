// Asking a printer directly what it is, at a device URI: whether anything
// answers, whether it answers as an IPP printer, whether its certificate is
// trusted (ipps), and then its make and model, location and formats.
#pragma once

#include <chrono>
#include <string>

#include "os_actions/printing.h"

namespace os_actions::printing {

// Blocking; every wait is bounded by `timeout`, the whole by a few of them.
ProbeResult probe_printer_at(const std::string& uri, std::chrono::milliseconds timeout);

// Formats the print service sends to a printer without a driver of its own.
bool driverless_formats(const std::vector<std::string>& document_formats, const std::vector<std::string>& features);

}  // namespace os_actions::printing
