// The message an accepted operation sends: the same one the matching
// control sends, so an automated action and a click take one path.
#pragma once

#include <string>

#include "automation/operations.h"
#include "model/message.h"

namespace pagora::automation {

// `item` is the queue name, job id, scanner id or printer address; ignored by operations without one.
Message operation_message(Operation operation, std::string item);

}  // namespace pagora::automation
