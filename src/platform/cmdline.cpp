/*
 * Fills the caller's variables from command-line arguments and builds the usage text. Options are
 * registered first; each is an OptionValue that writes straight to its target, whose value at that
 * moment becomes the default shown. Parse then finds options by name and hands each its text,
 * stopping at the first argument that is not an option. Targets are held by plain pointer and must
 * outlive parsing. ParseOrExit wraps Parse and ends the process on help or failure.
 */
#include "platform/cmdline.h"

#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace platform {

namespace {

class StringValue final : public OptionValue {
public:
  explicit StringValue(std::string* target) : target_(target) {}
  Error Set(const std::string& text) override {
    *target_ = text;
    return Error::Success();
  }
  std::string String() const override { return *target_; }
  std::string TypeName() const override { return "string"; }

private:
  std::string* target_;
};

// Decimal with an optional sign; anything else (blanks, base prefixes, a fraction) is refused,
// so that a mistyped port never turns into some other port.
Result<std::int64_t> parseInt64(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  bool negative = false;
  // The sign is taken off by hand, as from_chars accepts no plus sign. The digit test after it
  // refuses an empty text, a lone sign and "+-5".
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  if (first == last || *first < '0' || *first > '9') {
    return Error("not an integer");
  }
  // Read the magnitude unsigned so that the most negative value still fits.
  std::uint64_t magnitude = 0;
  auto res = std::from_chars(first, last, magnitude);
  if (res.ec == std::errc::result_out_of_range) {
    return Error("value out of range");
  }
  // Stopping before the end means trailing characters, as in "80x".
  if (res.ec != std::errc() || res.ptr != last) {
    return Error("not an integer");
  }
  constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
  // The negative side reaches one further: 9223372036854775808 is refused, but the same digits
  // after a minus sign are accepted.
  if (magnitude > maxPositive + (negative ? 1 : 0)) {
    return Error("value out of range");
  }
  if (negative) {
    // The magnitude of INT64_MIN does not fit in int64_t, so that value is returned directly
    // instead of being negated.
    return magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

class Int64Value final : public OptionValue {
public:
  explicit Int64Value(std::int64_t* target) : target_(target) {}
  Error Set(const std::string& text) override {
    Result<std::int64_t> v = parseInt64(text);
    // A refused text leaves the target as it was.
    if (!v) {
      return v.TakeError();
    }
    *target_ = *v;
    return Error::Success();
  }
  std::string String() const override { return std::to_string(*target_); }
  std::string TypeName() const override { return "int"; }

private:
  std::int64_t* target_;
};

// Collects the values of an option that may be repeated. The check, if there is one, runs before
// anything changes, so a refused first value leaves the defaults in place.
class ListValue final : public OptionValue {
public:
  ListValue(std::vector<std::string>* target, ValueCheck check)
      : target_(target), check_(std::move(check)) {}
  Error Set(const std::string& text) override {
    if (check_) {
      if (Error err = check_(text)) {
        return err;
      }
    }
    if (!set_) {
      // The defaults stand only until the user names values of their own.
      target_->clear();
      set_ = true;
    }
    target_->push_back(text);
    return Error::Success();
  }
  std::string String() const override {
    std::string text;
    for (const std::string& item : *target_) {
      // Items are quoted, so even an empty item makes text non-empty and the next one gets its
      // separator.
      text += text.empty() ? "" : ", ";
      text += '"' + item + '"';
    }
    return text;
  }

private:
  std::vector<std::string>* target_;
  ValueCheck check_;
  // Lasts as long as the option, so a second Parse on the same object appends to the list instead
  // of clearing it again.
  bool set_ = false;
};

bool isHelpName(const std::string& name) {
  return name == "h" || name == "help";
}

} // namespace

// value is the pointer in use; owned keeps it alive when an Add call here made it. For AddValue
// owned is null, and the caller must keep the value alive.
struct CommandLine::Option {
  std::string name;
  std::string help;
  std::string defaultText;
  bool quoteDefault = false;
  OptionValue* value = nullptr;
  std::unique_ptr<OptionValue> owned;
};

CommandLine::CommandLine(std::string programName) : programName_(std::move(programName)) {}
// Defined where Option is complete, which deleting the options requires.
CommandLine::~CommandLine() = default;

CommandLine::Option* CommandLine::find(const std::string& name) {
  for (auto& option : options_) {
    if (option->name == name) {
      return option.get();
    }
  }
  return nullptr;
}

void CommandLine::add(std::string name, std::string help, OptionValue* value,
                      std::unique_ptr<OptionValue> owned) {
  // Parse could never match such names: it refuses a further leading dash and cuts the name at the
  // first '='.
  assert(!name.empty() && name[0] != '-' && name.find('=') == std::string::npos);
  assert(!isHelpName(name) && find(name) == nullptr);
  auto option = std::make_unique<Option>();
  option->name = std::move(name);
  option->help = std::move(help);
  // Captured now because parsing overwrites the target, and Usage must still show the original
  // default.
  option->defaultText = value->String();
  option->quoteDefault = value->TypeName() == "string";
  option->value = value;
  option->owned = std::move(owned);
  options_.push_back(std::move(option));
}

void CommandLine::AddString(std::string name, std::string* target, std::string help) {
  auto value = std::make_unique<StringValue>(target);
  // Taken before the call, since the move into the last argument may empty the pointer before the
  // others are evaluated.
  OptionValue* raw = value.get();
  add(std::move(name), std::move(help), raw, std::move(value));
}

void CommandLine::AddInt64(std::string name, std::int64_t* target, std::string help) {
  auto value = std::make_unique<Int64Value>(target);
  OptionValue* raw = value.get();
  add(std::move(name), std::move(help), raw, std::move(value));
}

void CommandLine::AddList(std::string name, std::vector<std::string>* target, std::string help,
                          ValueCheck check) {
  auto value = std::make_unique<ListValue>(target, std::move(check));
  OptionValue* raw = value.get();
  add(std::move(name), std::move(help), raw, std::move(value));
}

void CommandLine::AddValue(std::string name, OptionValue* value, std::string help) {
  add(std::move(name), std::move(help), value, nullptr);
}

CommandLine::ParseResult CommandLine::Parse(const std::vector<std::string>& args) {
  ParseResult result;
  auto fail = [&result](std::string message) {
    result.outcome = Outcome::Failed;
    result.message = std::move(message);
    return result;
  };
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
    // An empty argument or a lone "-" is an operand. It ends the options, so later arguments go to
    // rest even if they begin with a dash.
    if (arg.size() < 2 || arg[0] != '-') {
      break;
    }
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {
        ++i; // "--" ends the options and is not handed back
        break;
      }
    }
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return fail("bad option syntax: " + arg);
    }
    ++i;
    bool hasValue = false;
    std::string value;
    // Only the first '=' splits: "-m=a=b" gives m the value "a=b", and "-m=" gives it an empty
    // one.
    if (std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }
    Option* option = find(name);
    if (option == nullptr) {
      // Options set before the help request keep their new values.
      if (isHelpName(name)) {
        result.outcome = Outcome::Help;
        return result;
      }
      return fail("unknown option: -" + name);
    }
    if (!hasValue) {
      if (i == args.size()) {
        return fail("option needs a value: -" + name);
      }
      // The next argument is taken whatever it looks like, so "-n -5" gives n the value -5.
      value = args[i++];
    }
    // Values are stored as they are read; a failure here does not undo earlier options.
    if (Error err = option->value->Set(value)) {
      return fail("invalid value \"" + value + "\" for option -" + name + ": " + err.Message());
    }
  }
  result.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

std::string CommandLine::Usage() const {
  std::string text = "Usage of " + programName_ + ":\n";
  for (const auto& option : options_) {
    text += "  -" + option->name + " " + option->value->TypeName() + "\n";
    text += "        " + option->help;
    // An empty default is left out, while a number's 0 is shown.
    if (!option->defaultText.empty()) {
      text += " (default ";
      text += option->quoteDefault ? '"' + option->defaultText + '"' : option->defaultText;
      text += ")";
    }
    text += "\n";
  }
  return text;
}

std::vector<std::string> CommandLine::ParseOrExit(const std::vector<std::string>& args) {
  ParseResult result = Parse(args);
  switch (result.outcome) {
  case Outcome::Parsed:
    return std::move(result.rest);
  // Requested help goes to stdout with status 0; a failure goes to stderr with status 2, its
  // message ahead of the usage.
  case Outcome::Help: {
    std::string usage = Usage();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    std::fflush(stdout);
    std::exit(0);
  }
  case Outcome::Failed: {
    std::string text = result.message + "\n" + Usage();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::exit(2);
  }
  }
  std::exit(2);
}

} // namespace platform
