// The type of the repo option: the repository base addresses the library is read from.
#pragma once

#include <string>
#include <vector>

#include "platform/cmdline.h"

namespace compile {

// Each occurrence of the option appends one address, in the order given. The usage shows no
// default, so String is always empty.
class repoAddrType final : public platform::OptionValue {
public:
  platform::Error Set(const std::string& text) override;
  std::string String() const override { return ""; }

  std::vector<std::string> Addrs;
};

} // namespace compile
