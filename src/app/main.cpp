// Pagora's entry point: fill the launch record and hand the process to the
// toolkit's launcher.
#include "app/launch_record.h"
#include "app/system.h"

int main(int argc, char** argv) {
  return vimo_ui::launch::run_or_exit(pagora::app::make_launch_record(&pagora::app::system_collaborators), argc, argv);
}
