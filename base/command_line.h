#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cratory {

// A long option a tool takes: --name, or --name VALUE (also --name=VALUE).
struct OptionRule {
  std::string_view name;
  bool takesValue = false;
};

// The command line of the level packer and of every tool, read one way
// (getopt_long): options may come before, between or after the operands, "--"
// ends them, and --help and --version are understood by every program. Errors
// are said on standard error as "PROGRAM: what is wrong", with exit status 2.
class CommandLine {
 public:
  // `usage` is what --help prints, and what a wrong command line is shown.
  CommandLine(std::string_view program, std::string_view usage, std::vector<OptionRule> options);

  // Reads the arguments. A value to leave main with at once: 0 after --help
  // (the usage, on standard output) or --version, 2 after an error; nothing
  // when the tool should go on.
  std::optional<int> Parse(int argc, char** argv);

  const std::vector<std::string>& Operands() const { return operands_; }
  bool Given(std::string_view name) const;
  // The value of the last --name given.
  std::optional<std::string> Value(std::string_view name) const;

  // Says "TOOL: message" on standard error; 2.
  int Fail(const std::string& message) const;
  // The usage on standard error, for a command line of the wrong shape; 2.
  int Usage() const;
  // 2 after saying so when an option other than `allowed` was given to
  // `command`; nothing when all given apply.
  std::optional<int> OnlyOptions(std::string_view command,
                                 const std::vector<std::string_view>& allowed) const;

 private:
  std::string program_;
  std::string usage_;
  std::vector<OptionRule> options_;
  std::vector<std::string> operands_;
  std::vector<std::pair<std::string, std::string>> given_;  // in order
};

}  // namespace cratory
