// The bundle the live program runs with has every collaborator: an empty
// slot would leave its buttons dead in the shipped program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/system.h"

namespace pagora::app {
namespace {

TEST(SystemBundle, EveryLiveCollaboratorIsThere) {
  const surface::Collaborators c = system_collaborators();
  // One line per slot of surface::Collaborators.
  const std::vector<std::pair<std::string, bool>> slots = {
      {"printing", c.printing != nullptr},       {"workers", c.workers != nullptr},
      {"portal", c.portal != nullptr},           {"clipboard", c.clipboard != nullptr},
      {"thumbnailer", c.thumbnailer != nullptr}, {"recognizer", c.recognizer != nullptr},
  };
  for (const auto& [name, present] : slots) EXPECT_TRUE(present) << name << " is empty in the live bundle";
}

}  // namespace
}  // namespace pagora::app
