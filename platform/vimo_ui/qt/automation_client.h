// The command-line client of a running program's automation interface:
// list what it offers, or invoke one action, and print the answer.
#pragma once

#include <optional>
#include <string>

namespace vimo_ui::qt {

// Prints one line per action ("ID<TAB>ACTION<TAB>DESCRIPTION"). Answers the
// process status: 0, or 1 when no instance answered. Needs a QCoreApplication.
int list_actions(const std::string& app_id, const std::string& program);

// Prints the answer's JSON. Answers 0 when the action was handled, 1 when it
// failed, was not handled or no instance answered.
int invoke_action(const std::string& app_id, const std::string& program, const std::string& resource_id,
                  const std::string& action, const std::optional<std::string>& arguments_json);

// Asks the program to run one of its application actions and show its
// window; the bus starts the program first when none runs and its service
// is installed. Answers 0 when it did.
int activate_action(const std::string& app_id, const std::string& program, const std::string& action);

}  // namespace vimo_ui::qt
