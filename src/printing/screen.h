// The print screen: the document with its preview, the printing options and
// the printer. A pure builder of the state it is given.
#pragma once

#include "model/snapshot.h"
#include "printing/session.h"
#include "screens/frame.h"

namespace pagora::print {

using screens::MessageSender;
using vimo_ui::WidgetPtr;

// Built only with a document chosen: `document_path` is that document's.
struct PrintScreenInput {
  const ServiceSnapshot& snapshot;
  const PrintSession& session;
  const std::string& document_path;
};

WidgetPtr print_screen(const PrintScreenInput& input, const MessageSender& sender);

}  // namespace pagora::print
