// Chooses how file system failures are made before any thread starts, and
// says which way this run took.
#include <cstdio>

#include <gtest/gtest.h>

#include "support.h"

int main(int argc, char** argv) {
  posix_file_test::choose_fault_way();
  std::printf("posix_file_test: file system failures are made with %s\n",
              posix_file_test::fault_way_description().c_str());
  std::fflush(stdout);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
