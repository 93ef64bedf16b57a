// The scanned document as one searchable PDF, made from pages whose
// buffers are shared, so a worker can make it while the user edits on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/scan_page.h"

namespace pagora::scanning {

// One PDF page per scanned page, in order: its pixels without alpha, its
// size, its recognised text (none when absent) and the words placed on it.
std::vector<std::uint8_t> document_pdf(std::span<const ScanPage> pages);

}  // namespace pagora::scanning
