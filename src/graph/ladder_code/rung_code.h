// The translation of a ladder rung into Structured-Text statements.
//
// The walk goes from the rung's head along every path to a right end of the rung, building for
// each path a list of tokens (label texts, "AND", "NOT " prefixes, the enable outputs of
// blocks), and files in the rung's CodeList an assignment for every coil, a keep-call for every
// set or reset coil, a call for every function-block box and a bare expression for every rung
// end without a coil. On the way it records the library items the unit uses, to be printed as
// wrapper units, and adds the instance and enable-output variables the calls need.
//
// The translation reads the library tables: the caller holds platform::diagramStateLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/ladder_code/code_list.h"
#include "graph/ladder_code/fb_import.h"
#include "graph/ladder_code/var_list.h"
#include "graph/ladder_display/fb.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/txt_node.h"
#include "platform/error.h"

namespace ladder_code {

// What one translation may do at the most. A rung of n parallel sections in series has 2^n
// paths, each printed in full, so a rung from a file could otherwise take for ever or fill the
// memory; the limits let sixteen such sections through with room to spare.
struct TranslationLimits {
  // Node visits, one per node and path that reaches it.
  std::size_t visits = std::size_t(1) << 22;
  // Tokens and characters put together along the way.
  std::size_t work = std::size_t(1) << 28;
  // Bytes the statements print to.
  std::size_t bytes = std::size_t(32) << 20;
};

// The error of a rung that the limits do not let through.
inline constexpr const char* kRungTooLarge = "rung too large to translate";

// One translation of a diagram, across all its rungs: the instance ids handed out so far, so
// that no two boxes share a statement key (which would lose one box's call), and what the
// limits still allow. Boxes are told apart by their address, so the rungs translated in one
// generation must live as long as it does (a document and its export do).
class Generation {
public:
  // Draws instance numbers from the process-wide generator.
  Generation();
  // Draws instance numbers from draw (tests), taken modulo 1000.
  explicit Generation(std::function<std::uint32_t()> draw);

  // The box's instance id. A box whose InstID holds "_id_" keeps it, unless another box of this
  // generation already has its statement key; any other box gets prefix + "_id_" + a number
  // drawn from 0 to 999, drawn again while its key is taken (after 1000 numbers are taken for
  // the prefix, the lowest free number from 1000 on), and stores it in InstID.
  std::string InstanceId(ladder_display::FBBox& box, const std::string& prefix);

  TranslationLimits limits;

  // Spending against the limits; each answers false once a limit is passed.
  bool Visit() { return ++visits_ <= limits.visits; }
  bool Work(std::size_t n) { return (work_ += n) <= limits.work; }
  bool Store(std::size_t n) { return (bytes_ += n) <= limits.bytes; }

private:
  bool claim(ladder_display::FBBox& box, const std::string& prefix, std::size_t n);

  std::function<std::uint32_t()> draw_;
  // Which box holds each statement key.
  std::unordered_map<std::string, const ladder_display::FBBox*> owners_;
  // Per prefix: which numbers below 1000 have been tried, how many, and the next number to try
  // from 1000 on once they all have.
  struct Numbers {
    std::vector<bool> tried = std::vector<bool>(1000);
    std::size_t count = 0;
    std::size_t next = 1000;
  };
  std::unordered_map<std::string, Numbers> numbers_;
  std::size_t visits_ = 0;
  std::size_t work_ = 0;
  std::size_t bytes_ = 0;
};

// The process-wide generator of instance numbers: reseeded for reproducible ids, and drawn
// from (0 to 999). Safe to call from any thread.
void SeedInstanceIds(std::uint32_t seed);
std::uint32_t DrawInstanceNumber();

// Translates one rung into code, appending the library items it uses to imports (once each)
// and the variables its calls need to vars. A rung whose head has no successor gives nothing.
// Fails only when the limits are passed (kRungTooLarge); code, imports and vars then hold what
// was made so far and the unit should not be printed.
platform::Error CodeGenerate(node_build::BlockNode& rung, std::vector<FBImport>& imports,
                             std::vector<VarList>& vars, CodeList& code, Generation& generation);
// The same with a generation of its own.
platform::Error CodeGenerate(node_build::BlockNode& rung, std::vector<FBImport>& imports,
                             std::vector<VarList>& vars, CodeList& code);

// The text of the label of an element or pin: the first label whose TextId is id, else the
// first whose TextId contains id; the empty text for none (and for an empty id).
std::string getTxtbyID(const std::string& id, const std::vector<node_build::TxtNodePtr>& labels);

// The parameters of a call: "( ", every connected input, in-out and output pin ("NAME := text"
// for inputs and in-outs, "NAME => text" for outputs) separated by ", ", then " ); ". A pin whose
// text is empty or "???" is not connected.
std::string GetInvokeParamStr(const std::vector<ladder_display::VarDef>& inputs,
                              const std::vector<ladder_display::VarDef>& outputs,
                              const std::vector<ladder_display::VarDef>& inOuts);

} // namespace ladder_code
