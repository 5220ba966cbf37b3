// The command-line parser: typed options with defaults and help texts.
//
// An option is one or two dashes and its name; its value follows after "=" or as the next
// argument. Parsing stops at the first argument that is not an option ("-" alone is one, and "--"
// ends the options and is dropped); the remaining arguments are handed back untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// An option type of its own. Set takes the value of one occurrence; String is the value's text,
// which the usage shows as the default (nothing when it is empty).
class OptionValue {
public:
  virtual ~OptionValue() = default;
  virtual Error Set(const std::string& text) = 0;
  virtual std::string String() const = 0;
  // The word naming the value in the usage line ("-port int").
  virtual std::string TypeName() const { return "value"; }
};

// Checks one value of a list option; an Error refuses it with its text.
using ValueCheck = std::function<Error(const std::string&)>;

class CommandLine {
public:
  explicit CommandLine(std::string programName);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  ~CommandLine();

  // Each Add keeps the target pointer and takes the target's current value as the default. The
  // target must outlive the parser; names must be unique and must not be "h" or "help".
  void AddString(std::string name, std::string* target, std::string help);
  void AddInt64(std::string name, std::int64_t* target, std::string help);
  // A list option: the first occurrence replaces the defaults, every further one appends.
  void AddList(std::string name, std::vector<std::string>* target, std::string help,
               ValueCheck check = {});
  // An option of a type of its own; its String at this moment is the default shown.
  void AddValue(std::string name, OptionValue* value, std::string help);

  enum class Outcome { Parsed, Help, Failed };
  struct ParseResult {
    Outcome outcome = Outcome::Parsed;
    // For Failed: what was wrong, e.g. "unknown option: -nosuch".
    std::string message;
    // The arguments after the options, which the service ignores.
    std::vector<std::string> rest;
  };

  // Parses the arguments that follow the program name, setting the targets as it goes.
  ParseResult Parse(const std::vector<std::string>& args);

  // Every option in declaration order with its value type, help text and default.
  std::string Usage() const;

  // Parses the arguments that follow the program name; on a request for help prints the usage on
  // standard output and ends the process with status 0; on an error prints the message and the
  // usage on standard error and ends it with status 2. Returns the remaining arguments otherwise.
  std::vector<std::string> ParseOrExit(const std::vector<std::string>& args);

private:
  struct Option;
  Option* find(const std::string& name);
  void add(std::string name, std::string help, OptionValue* value,
           std::unique_ptr<OptionValue> owned);

  std::string programName_;
  std::vector<std::unique_ptr<Option>> options_;
};

} // namespace platform
