// Runs of the built program in a folder of their own (program_folder.h).
#include "support/program_folder.h"

#include "support/files.h"

void program_folder::write(const std::string& name, const std::string& content) const {
    write_file(at(name), content);
}

std::string program_folder::read(const std::string& name) const { return read_file(at(name)); }

program_result program_folder::run(const std::vector<std::string>& args, const std::string& input,
                                   const std::vector<std::pair<std::string, std::string>>& env,
                                   int timeout_seconds) const {
    // Later entries win: run_kessarin sets the variables in this order.
    std::vector<std::pair<std::string, std::string>> all = {{"GRX20DRV", "memory"}, {"GRX20EVENTS", "events"}};
    all.insert(all.end(), env.begin(), env.end());
    return run_kessarin(args, input, all, folder.path(), timeout_seconds);
}

std::string program_folder::shell_prefix() const {
    return "cd " + quote_for_shell(folder.path()) + " && GRX20DRV=memory GRX20EVENTS=events ";
}

std::string quote_for_shell(const std::string& text) { return "'" + text + "'"; }
