// The single function that applies an event to the root widget.
#pragma once

#include "model/event.h"
#include "model/message.h"
#include "surface/pagora.h"

namespace pagora::surface {

void dispatch(Pagora& app, Event event);
// The message kinds, one arm each; dispatch hands messages here.
void dispatch_message(Pagora& app, Message message);

}  // namespace pagora::surface
