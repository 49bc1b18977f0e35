#include "base/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <iostream>

#include "base/version_text.h"

namespace cratory {

namespace {

// getopt_long's own codes for --help and --version, past any character.
constexpr int kHelp = 256;
constexpr int kVersion = 257;
constexpr int kFirstOption = 258;

}  // namespace

CommandLine::CommandLine(std::string_view program, std::string_view usage,
                         std::vector<OptionRule> options)
    : program_(program), usage_(usage), options_(std::move(options)) {}

std::optional<int> CommandLine::Parse(int argc, char** argv) {
  std::vector<std::string> names;  // kept alive for getopt_long's table
  names.reserve(options_.size());
  std::vector<option> table;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    names.emplace_back(options_[i].name);
    table.push_back({names.back().c_str(), options_[i].takesValue ? required_argument : no_argument,
                     nullptr, kFirstOption + static_cast<int>(i)});
  }
  table.push_back({"help", no_argument, nullptr, kHelp});
  table.push_back({"version", no_argument, nullptr, kVersion});
  table.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // the messages are ours
  optind = 0;  // a fresh scan, permuting (GNU)
  // "-" first: operands come back in place, as code 1, so that an option
  // after them is read as well and their order is kept.
  for (;;) {
    const int previous = optind;
    const int code = getopt_long(argc, argv, "-:", table.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      operands_.emplace_back(optarg);
    } else if (code == kHelp) {
      std::cout << usage_;
      return 0;
    } else if (code == kVersion) {
      std::cout << program_ << " " << kVersionText << "\n";
      return 0;
    } else if (code >= kFirstOption) {
      const OptionRule& rule = options_[static_cast<std::size_t>(code - kFirstOption)];
      given_.emplace_back(rule.name, optarg ? optarg : "");
    } else if (code == ':') {
      return Fail("option " + std::string(argv[optind - 1]) + " needs a value");
    } else {
      // An unknown option: the word getopt stopped at.
      const char* word = argv[std::min(std::max(previous, 1), argc - 1)];
      if (optopt != 0 && word[0] == '-' && word[1] != '-') {
        return Fail("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
      }
      return Fail("unknown option '" + std::string(word) + "'");
    }
  }
  for (int i = optind; i < argc; ++i) operands_.emplace_back(argv[i]);  // after "--"
  return std::nullopt;
}

bool CommandLine::Given(std::string_view name) const {
  return std::any_of(given_.begin(), given_.end(), [&](const auto& g) { return g.first == name; });
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
  for (auto it = given_.rbegin(); it != given_.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

int CommandLine::Fail(const std::string& message) const {
  std::cerr << program_ << ": " << message << "\n";
  return 2;
}

int CommandLine::Usage() const {
  std::cerr << usage_;
  return 2;
}

std::optional<int> CommandLine::OnlyOptions(std::string_view command,
                                            const std::vector<std::string_view>& allowed) const {
  for (const auto& [name, value] : given_) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      return Fail("option --" + name + " does not apply to " + std::string(command));
    }
  }
  return std::nullopt;
}

}  // namespace cratory
