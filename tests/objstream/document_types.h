// Records that mirror the stored shapes of definitions and document files, for the tests and
// the fuzzer: parse-tree nodes of every registered kind, diagram elements, rungs and labels that
// store themselves as nested streams (a rung holding the next rung), and FBD pins and wires.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objstream/objstream.h"

namespace mirror {

using objstream::Bytes;
using objstream::Reader;
using objstream::Writer;

// Definitions files: a list of parse-tree nodes.

inline constexpr const char* kKinds[] = {
    "ExprFunctionBlockAST",
    "ExprBitArrayAST",
    "ExprTypeAST",
    "ExprTypeStructAST",
    "ExprTypeEnumAST",
    "ExprTypeArrayAST",
    "ExprTypeSubRangeAST",
    "ExprSintAST",
    "ExprIntAST",
    "ExprDintAST",
    "ExprLintAST",
    "ExprUSintAST",
    "ExprUIntAST",
    "ExprUDintAST",
    "ExprULintAST",
    "ExprFloatAST",
    "ExprBooleanAST",
    "ExprImportAST",
    "ExprReturnAST",
    "ExprExitAST",
    "ExprNotAST",
    "ExprNegAST",
    "ExprEmptyAST",
    "ExprVariableDeclareAST",
    "ExprIdentifierAST",
    "ExprGlobalVariableDeclareBlockAST",
    "ExprInputVariableDeclareBlockAST",
    "ExprOutputVariableDeclareBlockAST",
    "ExprInOutVariableDeclareBlockAST",
    "ExprLocalVariableDeclareBlockAST",
    "ExprExternalVariableDeclareBlockAST",
    "ExprAccessVariableDeclareBlockAST",
    "ExprConfigVariableDeclareBlockAST",
    "ExprProgramAST",
    "ExprMacroAST",
    "ExprActionAST",
    "ExprBinOpAST",
    "ExprBranchAST",
    "ExprElseIfAST",
    "ExprCaseAST",
    "ExprSubCaseAST",
    "ExprCaseLabelAST",
    "ExprLoopAST",
    "ExprForAST",
    "ExprRepeatAST",
    "ExprBasicBlockAST",
    "ExprTaskConfAST",
    "ExprProgConfAST",
    "ExprClassAST",
    "ExprMethodAST",
    "ExprFunctionImplAST",
    "ExprFunctionBlockInvokeAST",
    "ExprFunctionParamAST",
    "ExprInterfaceAST",
    "ExprResourceAST",
    "ExprArrayAST",
    "ExprStringAST",
    "ExprDirectParamAST",
    "ExprStructInitAST",
    "ExprRepetitionAST",
    "ExprSelectorAST",
    "ExprRefToAST",
    "NullAST",
    "ExprCommentAST",
};
inline constexpr std::size_t kVariableDeclare = 23;
inline constexpr std::string_view kPrefix = "compiler/exprDefs.";

struct SourcePos {
  std::string File;
  int64_t Line = 0;
  int64_t Col = 0;
  template <class V> void fields(V& v) {
    v("File", "", File);
    v("Line", "", Line);
    v("Col", "", Col);
  }
};
struct ExprMeta {
  SourcePos Pos;
  template <class V> void fields(V& v) { v("SourcePos", "", Pos); }
};

// The fields the palette reads (and the position every kind but two has); every other field is
// skipped by its description.
struct DefNode {
  virtual ~DefNode() = default;
  virtual std::size_t Kind() const = 0;
  ExprMeta Meta;
  std::string Name;
  std::string Type;
  std::string Ret;
  using Nodes = std::vector<std::shared_ptr<DefNode>>;
  Nodes Inputs, Outputs, InOuts, Methods, Actions, Exprs;
};

template <std::size_t K> struct DefKind : DefNode {
  std::size_t Kind() const override { return K; }
  template <class V> void fields(V& v) {
    v("ExprMeta", "", Meta);
    v("Name", "", Name);
    if constexpr (K == kVariableDeclare) {
      v("Type", "", Type); // another kind's "Type" is a number
    }
    v("Ret", "", Ret);
    v("Inputs", "", Inputs);
    v("Outputs", "", Outputs);
    v("InOuts", "", InOuts);
    v("Methods", "", Methods);
    v("Actions", "", Actions);
    v("Exprs", "", Exprs);
  }
};

template <std::size_t... K> void registerKinds(std::index_sequence<K...>) {
  (objstream::RegisterType<DefKind<K>, DefNode>(std::string(kPrefix) + kKinds[K]), ...);
}
inline void registerDefKinds() {
  registerKinds(std::make_index_sequence<std::size(kKinds)>());
}

// Document files: a header stream, then the body stream.

struct DeclaredVar {
  std::string Name;
  std::string Type;
  std::string At;
  template <class V> void fields(V& v) {
    v("Name", "", Name);
    v("Type", "", Type);
    v("At", "", At);
  }
};
struct Pin {
  std::string Id;
  DeclaredVar Var;
  template <class V> void fields(V& v) {
    v("Id", "", Id);
    v("Var", "", Var);
  }
};
struct UnitVar {
  std::string VarId;
  DeclaredVar Var;
  template <class V> void fields(V& v) {
    v("VarId", "", VarId);
    v("Var", "", Var);
  }
};

struct Element {
  virtual ~Element() = default;
  virtual int Kind() const = 0;
  std::string Type, Text, TextId, FBNameId, FBType, InstID;
  std::vector<Pin> Input, Output, Inout_In;
  std::shared_ptr<Pin> Ret;
};

template <int K> struct Elem : Element {
  int Kind() const override { return K; }
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("Text", "", Text);
    v("TextId", "", TextId);
    v("FBNameId", "", FBNameId);
    v("FBType", "", FBType);
    v("Input", "", Input);
    v("Output", "", Output);
    v("Inout_In", "", Inout_In);
    v("Ret", "", Ret);
    v("InstID", "", InstID);
  }
};

inline constexpr const char* kElements[] = {
    "Block",       "LD",           "LDN",        "LDR",      "COIL",  "COILR",
    "COILS",       "OR",           "ORAbove",    "ORN",      "FB",    "FB_FBD",
    "BranchFirst", "BranchSecond", "BranchDown", "BranchUp", "Empty", "Txt"};

template <int... K> void registerElements(std::integer_sequence<int, K...>) {
  (objstream::RegisterType<Elem<K>, Element>(std::string("*ladder_display.") + kElements[K]), ...);
}

inline std::string registeredName(const Element& e) {
  const auto* entry = objstream::detail::findByType(typeid(e));
  return entry ? entry->name : "?";
}

struct LinkNode {
  bool IsTerminal = false;
  std::shared_ptr<Element> Item;
  template <class V> void fields(V& v) {
    v("IsTerminal", "", IsTerminal);
    v("Item", "", Item);
  }
};
struct LinkArrow {
  int64_t From = 0;
  int64_t To = 0;
  template <class V> void fields(V& v) {
    v("From", "", From);
    v("To", "", To);
  }
};
struct LinkData {
  std::vector<LinkNode> Node;
  std::vector<LinkArrow> Arrow;
  template <class V> void fields(V& v) {
    v("Node", "", Node);
    v("Arrow", "", Arrow);
  }
};
struct Label {
  std::string Type, Text, TextId, VarId;
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("Text", "", Text);
    v("TextId", "", TextId);
    v("VarId", "", VarId);
  }
};

// A label stores itself as a nested stream of three values.
struct TxtData {
  Label Item;
  int64_t Parentid = 0;
  bool IsTerminal = false;
  platform::Error EncodeSelf(Bytes& out) const {
    Writer w;
    platform::Error err = w.Write(Item);
    err = err ? std::move(err) : w.Write(Parentid);
    err = err ? std::move(err) : w.Write(IsTerminal);
    out = w.Take();
    return err;
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    platform::Error err = r.Read(Item);
    err = err ? std::move(err) : r.Read(Parentid);
    return err ? std::move(err) : r.Read(IsTerminal);
  }
};

// A self-encoding value kept as its bytes, to be read later.
struct Deferred {
  Bytes bytes;
  platform::Error EncodeSelf(Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> in) {
    bytes.assign(in.begin(), in.end());
    return platform::Error();
  }
};

// A rung stores itself as a nested stream that holds the next rung's stream as its last value.
// Reading keeps the next rung's bytes (Deferred), so a long rung list is read in a loop.
struct Rung {
  int64_t BlockID = 0;
  std::string Comment;
  std::shared_ptr<Element> Item;
  LinkData Link;
  std::vector<TxtData> Txts;
  Bytes next; // the next rung's stored form, empty for the last rung

  platform::Error EncodeSelf(Bytes& out) const {
    Writer w;
    platform::Error err = w.Write(BlockID);
    err = err ? std::move(err) : w.Write(Comment);
    err = err ? std::move(err) : w.Write(Item);
    err = err ? std::move(err) : w.Write(Link);
    err = err ? std::move(err) : w.Write(Txts);
    if (!err && !next.empty()) {
      err = w.Write(Deferred{next});
    }
    out = w.Take();
    return err;
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    platform::Error err = r.Read(BlockID);
    err = err ? std::move(err) : r.Read(Comment);
    err = err ? std::move(err) : r.Read(Item);
    err = err ? std::move(err) : r.Read(Link);
    err = err ? std::move(err) : r.Read(Txts);
    if (err) {
      return err;
    }
    Deferred following;
    err = r.Read(following);
    next = std::move(following.bytes);
    return objstream::IsEndOfStream(err) ? platform::Error() : err;
  }
};

struct ConnectPoint {
  std::string Type, ConnectId;
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("ConnectId", "", ConnectId);
  }
};
struct ConnData {
  ConnectPoint Item;
  int64_t Parentid = 0;
  bool IsTerminal = false;
  bool IsSelect = false;
  template <class V> void fields(V& v) {
    v("Item", "", Item);
    v("Parentid", "", Parentid);
    v("IsTerminal", "", IsTerminal);
    v("IsSelect", "", IsSelect);
  }
};
struct EdgeData {
  int64_t Direction = 0, Fromid = 0, Toid = 0;
  std::string EdgeId;
  bool IsSelected = false, IsTerminal = false;
  template <class V> void fields(V& v) {
    v("Direction", "", Direction);
    v("Fromid", "", Fromid);
    v("Toid", "", Toid);
    v("EdgeId", "", EdgeId);
    v("IsSelected", "", IsSelected);
    v("IsTerminal", "", IsTerminal);
  }
};

using VarList = std::vector<UnitVar>;

struct Document {
  int64_t cursorRung = 0, cursorNode = 0;
  std::vector<Rung> rungs; // ladder: the rung list from its head
  LinkData blocks;         // FBD: the block graph
  std::string pouType, pouName, state;
  platform::List<bool> inputIdx;
  VarList inputs, outputs, inouts, locals;
  std::vector<TxtData> labels; // FBD
  std::vector<ConnData> pins;  // FBD
  std::vector<EdgeData> wires; // FBD
};

// Reads the body values that both kinds share, after the first one.
inline platform::Error readUnit(Reader& r, Document& d) {
  platform::Error err = r.Read(d.pouType);
  err = err ? std::move(err) : r.Read(d.pouName);
  err = err ? std::move(err) : r.Read(d.inputIdx);
  for (VarList* list : {&d.inputs, &d.outputs, &d.inouts, &d.locals}) {
    err = err ? std::move(err) : r.Read(*list);
  }
  return err;
}

inline platform::Error readDocument(const Bytes& file, bool fbd, Document& d) {
  Reader r(file); // the header has no definitions, so one reader reads both streams
  platform::Error err = r.Read(d.cursorRung);
  err = err ? std::move(err) : r.Read(d.cursorNode);
  if (err) {
    return err;
  }
  if (!fbd) {
    Rung head;
    if ((err = r.Read(head))) {
      return err;
    }
    d.rungs.push_back(std::move(head));
    while (!d.rungs.back().next.empty()) {
      Rung following;
      if ((err = following.DecodeSelf(d.rungs.back().next))) {
        return err;
      }
      d.rungs.push_back(std::move(following));
    }
    return readUnit(r, d);
  }
  err = r.Read(d.blocks);
  err = err ? std::move(err) : readUnit(r, d);
  err = err ? std::move(err) : r.Read(d.labels);
  err = err ? std::move(err) : r.Read(d.pins);
  err = err ? std::move(err) : r.Read(d.wires);
  return err ? std::move(err) : r.Read(d.state);
}

inline void registerElementKinds() {
  registerElements(std::make_integer_sequence<int, int(std::size(kElements))>());
}

// Writes a document as the service does: the header stream, then the body stream; the first
// error ends it.
inline platform::Error writeDocument(const Document& d, bool fbd, Bytes& file) {
  Writer header;
  platform::Error err = header.Write(d.cursorRung);
  err = err ? std::move(err) : header.Write(d.cursorNode);
  Writer body;
  auto put = [&](const auto& value) {
    if (!err) {
      err = body.Write(value);
    }
  };
  if (fbd) {
    put(d.blocks);
  } else if (!d.rungs.empty()) {
    // Nest the rungs from the last one back to the head.
    std::vector<Rung> rungs = d.rungs;
    for (std::size_t i = rungs.size() - 1; i > 0 && !err; --i) {
      Bytes stored;
      err = rungs[i].EncodeSelf(stored);
      rungs[i - 1].next = std::move(stored);
    }
    put(rungs.front());
  }
  put(d.pouType);
  put(d.pouName);
  put(d.inputIdx);
  put(d.inputs);
  put(d.outputs);
  put(d.inouts);
  put(d.locals);
  if (fbd) {
    put(d.labels);
    put(d.pins);
    put(d.wires);
    put(d.state);
  }
  if (err) {
    return err;
  }
  file = header.Take();
  Bytes b = body.Take();
  file.insert(file.end(), b.begin(), b.end());
  return platform::Error();
}

} // namespace mirror
