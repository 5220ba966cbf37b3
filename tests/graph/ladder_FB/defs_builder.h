// Builds definitions files for tests and benchmarks through the object-stream writer: blocks,
// functions and classes with their declaration sections, methods and actions.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ast/parse_tree.h"
#include "objstream/objstream.h"

namespace defs_builder {

using Pins = std::vector<std::pair<std::string, std::string>>; // name, type

// A declaration section of the kind Section holding the pins.
template <class Section> ast::ExprPtr section(const Pins& pins) {
  auto s = std::make_shared<Section>();
  for (const auto& [name, type] : pins) {
    s->Exprs.push_back(std::make_shared<ast::ExprVariableDeclareAST>(name, type, ""));
  }
  return s;
}

// Adds a declaration section of the kind Section holding the pins, unless there are none.
template <class Section> void addSection(std::vector<ast::ExprPtr>& sections, const Pins& pins) {
  if (!pins.empty()) {
    sections.push_back(section<Section>(pins));
  }
}

inline std::shared_ptr<ast::ExprFunctionBlockAST> Block(std::string name, const Pins& in,
                                                        const Pins& out, const Pins& inout = {}) {
  auto fb = std::make_shared<ast::ExprFunctionBlockAST>();
  fb->Name = std::move(name);
  addSection<ast::ExprInputVariableDeclareBlockAST>(fb->Inputs, in);
  addSection<ast::ExprOutputVariableDeclareBlockAST>(fb->Outputs, out);
  addSection<ast::ExprInOutVariableDeclareBlockAST>(fb->InOuts, inout);
  return fb;
}

inline std::shared_ptr<ast::ExprFunctionImplAST> Function(std::string name, const Pins& in,
                                                          std::string ret, const Pins& out = {}) {
  auto fn = std::make_shared<ast::ExprFunctionImplAST>();
  fn->Name = std::move(name);
  fn->Ret = std::move(ret);
  addSection<ast::ExprInputVariableDeclareBlockAST>(fn->Inputs, in);
  addSection<ast::ExprOutputVariableDeclareBlockAST>(fn->Outputs, out);
  return fn;
}

inline std::shared_ptr<ast::ExprClassAST> Class(std::string name) {
  auto cls = std::make_shared<ast::ExprClassAST>();
  cls->Name = std::move(name);
  return cls;
}

inline std::shared_ptr<ast::ExprMethodAST> Method(std::string name, const Pins& in,
                                                  const Pins& out) {
  auto m = std::make_shared<ast::ExprMethodAST>();
  m->Name = std::move(name);
  addSection<ast::ExprInputVariableDeclareBlockAST>(m->Inputs, in);
  addSection<ast::ExprOutputVariableDeclareBlockAST>(m->Outputs, out);
  return m;
}

inline std::shared_ptr<ast::ExprActionAST> Action(std::string name) {
  auto a = std::make_shared<ast::ExprActionAST>();
  a->Name = std::move(name);
  return a;
}

// The stream of one definitions file holding nodes.
inline objstream::Bytes Stream(const std::vector<ast::ExprPtr>& nodes) {
  ast::RegisterParseTreeTypes();
  objstream::Writer w;
  if (w.Write(nodes)) {
    return {};
  }
  return w.Take();
}

inline void WriteFile(const std::string& path, const objstream::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

} // namespace defs_builder
