// The bundle the live program runs with is the system's own: real threads,
// the real previews and the real recogniser. An empty slot cannot be built
// at all: a bundle that leaves one out does not compile, and an empty
// pointer stops the program the moment the bundle is made.
#include <gtest/gtest.h>

#include <memory>

#include "app/system.h"

namespace pagora::app {
namespace {

TEST(SystemBundle, EveryLiveCollaboratorIsTheSystemsOwn) {
  const surface::Collaborators c = system_collaborators();
  EXPECT_NE(dynamic_cast<service::ThreadStarter*>(&*c.workers), nullptr);
  EXPECT_NE(dynamic_cast<thumbnail::SystemThumbnailer*>(&*c.thumbnailer), nullptr);
  EXPECT_NE(dynamic_cast<scanning::EngineRecognizer*>(&*c.recognizer), nullptr);
  // The three others are reached only through their interfaces; that they
  // exist is what the slot promises.
  EXPECT_NE(c.printing.shared(), nullptr);
  EXPECT_NE(c.portal.shared(), nullptr);
  EXPECT_NE(c.clipboard.shared(), nullptr);
}

TEST(SystemBundleDeathTest, AnEmptySlotStopsTheProgramWhenTheBundleIsMade) {
  EXPECT_DEATH(surface::Required<service::WorkerStarter>(std::shared_ptr<service::ThreadStarter>()), "");
}

}  // namespace
}  // namespace pagora::app
