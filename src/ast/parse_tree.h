// The parse-tree records of the definitions files the environment's compiler writes: every node
// kind with its fields in stream order, and the registration of the kinds with the object stream.
//
// The service reads only the program units (blocks, functions, classes, their methods and
// actions) and their declaration sections; every other kind is carried as read so that a file
// that holds it still reads. Field names and kinds must match what the compiler writes: a sent
// field is matched by name, and a kind that does not fit fails the whole read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ast/exprast.h"
#include "ast/variable.h"

namespace ast {

// The prefix under which the compiler names the node kinds in its streams.
inline constexpr const char* parseTreeTypePrefix = "compiler/exprDefs";

// Registers every node kind under parseTreeTypePrefix, "." and its name. Done before each read of
// a definitions file; registering again changes nothing.
void RegisterParseTreeTypes();

// Records held directly as fields, never as nodes.

// A named value of an enumeration or a structure initialiser.
struct TypeNamedValField {
  // The type is written as ast::ExprMeta because the member has the same name; the unqualified
  // name would change its meaning inside the struct, which compilers may reject.
  ast::ExprMeta ExprMeta;
  std::string Key;
  ExprPtr Val;
  // A 32-bit number here, while Type is a string in TypeStructField and a signed 64-bit number in
  // ExprStringAST. The shared name does not make the fields interchangeable.
  std::uint32_t Type = 0;
  std::vector<TokenElement> Tokens;
  // Hands each field to the visitor in stream order, with its name and a mutable reference, so a
  // visitor can fill the member as well as look at it. A member left out of this list is invisible
  // to the visitor. Because the function is not const, it cannot be called on a const record.
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Key", "Key", Key);
    v("Val", "Val", Val);
    v("Type", "Type", Type);
    v("Tokens", "Tokens", Tokens);
  }
};

// One field of a structure type.
struct TypeStructField {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string Type;
  // Sent before HasInitVal here, whereas ExprTypeEnumAST and ExprRefToAST send the flag first.
  // Each record keeps its own order, so do not align them.
  ExprPtr InitVal;
  bool HasInitVal = false;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Type", "Type", Type);
    v("InitVal", "InitVal", InitVal);
    v("HasInitVal", "HasInitVal", HasInitVal);
    v("Tokens", "Tokens", Tokens);
  }
};

// The configuration block of a resource.
struct ExprConfigurationBlockAST {
  // Not derived from ExprAST, so an ExprPtr cannot hold this record; ExprResourceAST embeds it by
  // value instead, which is why it has to be complete before that struct.
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::vector<ExprPtr> Exprs;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Exprs", "Exprs", Exprs);
    v("Tokens", "Tokens", Tokens);
  }
};

// Held by value inside the control statements, so defined before them.

// A statement list; held by value inside the control statements, and a node kind of its own.
struct ExprBasicBlockAST final : ExprAST {
  // Has no ExprMeta; among the kinds defined in this header only this one and ExprBitArrayAST lack
  // it, so code that wants the metadata of an arbitrary node must allow for its absence.
  std::string Name;
  std::vector<ExprPtr> Exprs;
  template <class V> void fields(V& v) {
    v("Name", "Name", Name);
    v("Exprs", "Exprs", Exprs);
  }
};

// A registered kind, yet ExprBranchAST holds it by value in a typed list, where an entry can be
// neither null nor of another kind.
struct ExprElseIfAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  ExprPtr CondE;
  // Copying a record copies this block, but its Exprs are shared pointers, so the copy refers to
  // the same child nodes. Changing a child through one copy shows in the other.
  ExprBasicBlockAST ElseIf;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("CondE", "CondE", CondE);
    v("ElseIf", "ElseIf", ElseIf);
  }
};

struct ExprCaseLabelAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // Does not affect which fields are visited: Start, End and Num are all passed to the visitor
  // whether the flag is set or not, so a reader picks between them itself.
  bool IsRange = false;
  ExprPtr Start;
  ExprPtr End;
  ExprPtr Num;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("IsRange", "IsRange", IsRange);
    v("Start", "Start", Start);
    v("End", "End", End);
    v("Num", "Num", Num);
  }
};

struct ExprSubCaseAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // One sub-case can carry several labels for the same CaseB body, so a search for a matching
  // value has to go through the whole list before it moves on to the next sub-case.
  std::vector<ExprCaseLabelAST> Labels;
  ExprBasicBlockAST CaseB;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Labels", "Labels", Labels);
    v("CaseB", "CaseB", CaseB);
  }
};

// A function block: the library reads Name, Inputs, Outputs, InOuts, Methods and Actions.
struct ExprFunctionBlockAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string Base;
  bool IsExported = false;
  // The element type says nothing about what a list holds: any node kind fits, and so does a null
  // pointer. A reader has to test each element, for instance with a dynamic cast, before it uses
  // the fields of a concrete kind.
  std::vector<ExprPtr> Inputs;
  std::vector<ExprPtr> Outputs;
  std::vector<ExprPtr> Locals;
  std::vector<ExprPtr> Methods;
  std::vector<ExprPtr> Blocks;
  std::vector<ExprPtr> InOuts;
  std::vector<ExprPtr> Actions;
  std::vector<TokenElement> Tokens;
  // A member template cannot be virtual and ExprAST declares no such function, so fields can be
  // reached only where the concrete type is known. Registering each kind with its type is what
  // links a name in the stream to the right version. The order is particular to this kind: InOuts
  // follows Blocks here, while ExprMethodAST has no InOuts at all.
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Base", "Base", Base);
    v("IsExported", "IsExported", IsExported);
    v("Inputs", "Inputs", Inputs);
    v("Outputs", "Outputs", Outputs);
    v("Locals", "Locals", Locals);
    v("Methods", "Methods", Methods);
    v("Blocks", "Blocks", Blocks);
    v("InOuts", "InOuts", InOuts);
    v("Actions", "Actions", Actions);
    v("Tokens", "Tokens", Tokens);
  }
};

// A name is all this kind sends; there is neither metadata nor a token list to place it in the
// source.
struct ExprBitArrayAST final : ExprAST {
  std::string Name;
  // Held in memory only: not a stream field, so it reads back false.
  bool isOutput = false;
  template <class V> void fields(V& v) { v("Name", "Name", Name); }
};

struct ExprTypeAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // Nodes rather than one fixed record, so a single list can mix structure, enumeration, array and
  // subrange types.
  std::vector<ExprPtr> Types;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Types", "Types", Types);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprTypeStructAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::vector<TypeStructField> Fields;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Fields", "Fields", Fields);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprTypeEnumAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string Type;
  // Travels separately from InitVal, and nothing in the record ties the two together. Code that
  // follows the pointer should test the pointer itself, not just this flag.
  bool HasInitVal = false;
  ExprPtr InitVal;
  std::vector<TypeNamedValField> Enums;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Type", "Type", Type);
    v("HasInitVal", "HasInitVal", HasInitVal);
    v("InitVal", "InitVal", InitVal);
    v("Enums", "Enums", Enums);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprTypeArrayAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string OriginName;
  std::string Type;
  // Carried as read and not computed from MinIndex and MaxIndex, so code that changes the bounds
  // has to set it as well.
  std::int64_t Len = 0;
  // The bounds are in two separate lists whose sizes the record does not compare. Code that pairs
  // MinIndex[i] with MaxIndex[i] must check both lengths first.
  std::vector<std::int64_t> MinIndex;
  std::vector<std::int64_t> MaxIndex;
  bool HasInitVal = false;
  // A list here, unlike the single node of the other type records: no value shows as an empty
  // vector, not as a null pointer.
  std::vector<ExprPtr> InitVal;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("OriginName", "OriginName", OriginName);
    v("Type", "Type", Type);
    v("Len", "Len", Len);
    v("MinIndex", "MinIndex", MinIndex);
    v("MaxIndex", "MaxIndex", MaxIndex);
    v("HasInitVal", "HasInitVal", HasInitVal);
    v("InitVal", "InitVal", InitVal);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprTypeSubRangeAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string Type;
  ExprPtr Min;
  ExprPtr Max;
  // Minimum, maximum and value are expression nodes, not numbers, so a range check has to evaluate
  // them first, and each of the three can be null.
  ExprPtr Value;
  bool HasInitVal = false;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Type", "Type", Type);
    v("Min", "Min", Min);
    v("Max", "Max", Max);
    v("Value", "Value", Value);
    v("HasInitVal", "HasInitVal", HasInitVal);
    v("Tokens", "Tokens", Tokens);
  }
};

// The literal kinds differ only in the width of their value.
template <class T> struct LiteralAST : ExprAST {
  ast::ExprMeta ExprMeta;
  // The braces give a fresh literal 0 or false instead of an indeterminate value. With the 8-bit
  // kinds, convert to int before writing to a standard stream, which would otherwise print a
  // character: 65 comes out as A in ASCII.
  T Value{};
  std::string OriginString;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Value", "Value", Value);
    v("OriginString", "OriginString", OriginString);
    v("Tokens", "Tokens", Tokens);
  }

protected:
  // Protected, so the shared base cannot be created by itself; only the kinds derived from it,
  // which have registered names, can be.
  LiteralAST() = default;
};

// The width and sign of the C++ type set the range of each integer kind. For example, 200 fits
// ExprUSintAST (0 to 255) but not ExprSintAST (-128 to 127), and 40000 fits ExprUIntAST but not
// ExprIntAST.
struct ExprSintAST final : LiteralAST<std::int8_t> {};
struct ExprIntAST final : LiteralAST<std::int16_t> {};
struct ExprDintAST final : LiteralAST<std::int32_t> {};
struct ExprLintAST final : LiteralAST<std::int64_t> {};
struct ExprUSintAST final : LiteralAST<std::uint8_t> {};
struct ExprUIntAST final : LiteralAST<std::uint16_t> {};
struct ExprUDintAST final : LiteralAST<std::uint32_t> {};
struct ExprULintAST final : LiteralAST<std::uint64_t> {};
// Single precision: in the usual 32-bit format 16777217 is held as 16777216, so use OriginString
// rather than Value where the literal's text matters.
struct ExprFloatAST final : LiteralAST<float> {};
struct ExprBooleanAST final : LiteralAST<bool> {};

struct ExprImportAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string From;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("From", "From", From);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprReturnAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // Starts out null and stays so when no value was sent, so check it before following it.
  ExprPtr Value;
  std::string ReturnType;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Value", "Value", Value);
    v("ReturnType", "ReturnType", ReturnType);
  }
};

struct ExprExitAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  template <class V> void fields(V& v) { v("ExprMeta", "ExprMeta", ExprMeta); }
};

// Not and negation.
struct UnaryAST : ExprAST {
  ast::ExprMeta ExprMeta;
  ExprPtr Expr;
  // Passed through like any other field; no code in this header sets it or acts on it.
  bool IsDone = false;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Expr", "Expr", Expr);
    v("IsDone", "IsDone", IsDone);
  }

protected:
  UnaryAST() = default;
};

// These two have the same fields, so the type is the only thing that tells them apart. They must
// stay distinct structs: as aliases of one type, both names would be registered for that type.
struct ExprNotAST final : UnaryAST {};
struct ExprNegAST final : UnaryAST {};

// A real node with metadata, not the absence of one: a pointer to it is not null, so a null test
// alone does not catch an empty statement.
struct ExprEmptyAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  template <class V> void fields(V& v) { v("ExprMeta", "ExprMeta", ExprMeta); }
};

struct ExprIdentifierAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // A list of nodes, so each index can be a whole expression. An identifier without indices has an
  // empty list.
  std::vector<ExprPtr> Index;
  bool IsLeft = false;
  bool IsRef = false;
  bool IsDeref = false;
  // The spelling is part of the format, since sent fields are matched by name; correcting it here
  // would lose the field. The node can itself be an ExprIdentifierAST, which makes a chain to be
  // followed until the pointer is null.
  ExprPtr SubIdentifer;
  std::int64_t Edge = 0;
  std::uint8_t DerefPos = 0;
  bool IsDefFunc = false;
  std::vector<TokenElement> Tokens;
  // Comes after Tokens, which is the last field in the other records that have one. Keep it there
  // when adding or sorting fields.
  bool BTop = false;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Index", "Index", Index);
    v("IsLeft", "IsLeft", IsLeft);
    v("IsRef", "IsRef", IsRef);
    v("IsDeref", "IsDeref", IsDeref);
    v("SubIdentifer", "SubIdentifer", SubIdentifer);
    v("Edge", "Edge", Edge);
    v("DerefPos", "DerefPos", DerefPos);
    v("IsDefFunc", "IsDefFunc", IsDefFunc);
    v("Tokens", "Tokens", Tokens);
    v("BTop", "BTop", BTop);
  }
};

// The variable declaration sections differ only in their kind.
struct DeclareBlockAST : ExprAST {
  ast::ExprMeta ExprMeta;
  // One section can declare several variables, and a unit holds its sections in lists too, so
  // collecting all the inputs of a block takes two nested loops: over the sections, then over the
  // entries of each.
  std::vector<ExprPtr> Exprs;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Exprs", "Exprs", Exprs);
    v("Tokens", "Tokens", Tokens);
  }

protected:
  DeclareBlockAST() = default;
};

// The section's role is stored nowhere but in its type, so code that copies one must create the
// same kind, or an input section could turn into a local one without any field differing.
struct ExprGlobalVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprInputVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprOutputVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprInOutVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprLocalVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprExternalVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprAccessVariableDeclareBlockAST final : DeclareBlockAST {};
struct ExprConfigVariableDeclareBlockAST final : DeclareBlockAST {};

struct ExprProgramAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  bool IsExported = false;
  // Locals and Blocks come before the inputs and outputs here, while ExprFunctionBlockAST starts
  // with Inputs and Outputs. Copying the field list from one unit to another would therefore give
  // the wrong order.
  std::vector<ExprPtr> Locals;
  std::vector<ExprPtr> Blocks;
  std::vector<ExprPtr> Inputs;
  std::vector<ExprPtr> Outputs;
  std::vector<ExprPtr> InOuts;
  std::vector<ExprPtr> Actions;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("IsExported", "IsExported", IsExported);
    v("Locals", "Locals", Locals);
    v("Blocks", "Blocks", Blocks);
    v("Inputs", "Inputs", Inputs);
    v("Outputs", "Outputs", Outputs);
    v("InOuts", "InOuts", InOuts);
    v("Actions", "Actions", Actions);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprMacroAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // The list has the same name as the kind's purpose but holds ordinary nodes, and it may be
  // empty.
  std::vector<ExprPtr> Macro;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Macro", "Macro", Macro);
    v("Tokens", "Tokens", Tokens);
  }
};

// An action of a block or class: the library reads Name.
struct ExprActionAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  bool IsExported = false;
  // The body is a list of nodes, not an ExprBasicBlockAST as in the control statements, so code
  // that walks statements has to handle both forms.
  std::vector<ExprPtr> Blocks;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("IsExported", "IsExported", IsExported);
    v("Blocks", "Blocks", Blocks);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprBinOpAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // The operator is kept as text, so it is told apart by comparing strings. An operand can be
  // another ExprBinOpAST: a + b * c takes two nodes, one of them an operand of the other.
  std::string Op;
  ExprPtr Lhs;
  ExprPtr Rhs;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Op", "Op", Op);
    v("Lhs", "Lhs", Lhs);
    v("Rhs", "Rhs", Rhs);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprBranchAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  ExprPtr CondE;
  ExprBasicBlockAST IfB;
  // Held by value, so it cannot be null; a statement without an ELSE part can only show as an
  // empty block. It is sent before ElseIfArr although ELSE comes last in the source, so code that
  // follows the branches must try CondE, then ElseIfArr in order, and only then ElseB.
  ExprBasicBlockAST ElseB;
  std::vector<ExprElseIfAST> ElseIfArr;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("CondE", "CondE", CondE);
    v("IfB", "IfB", IfB);
    v("ElseB", "ElseB", ElseB);
    v("ElseIfArr", "ElseIfArr", ElseIfArr);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprCaseAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  ExprPtr Selector;
  ExprBasicBlockAST ElseB;
  // Sent after ElseB, the reverse of the source order, as in ExprBranchAST. The default block
  // applies only once no sub-case has matched.
  std::vector<ExprSubCaseAST> SubCaseArr;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Selector", "Selector", Selector);
    v("ElseB", "ElseB", ElseB);
    v("SubCaseArr", "SubCaseArr", SubCaseArr);
    v("Tokens", "Tokens", Tokens);
  }
};

// WHILE and REPEAT loops: a condition and a body.
struct ConditionLoopAST : ExprAST {
  ast::ExprMeta ExprMeta;
  // In the language a WHILE loop runs as long as its condition holds, while a REPEAT loop ends
  // once its condition holds. The record does not say which rule applies, so the kind of the node
  // has to decide.
  ExprPtr CondE;
  ExprBasicBlockAST Body;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("CondE", "CondE", CondE);
    v("Body", "Body", Body);
    v("Tokens", "Tokens", Tokens);
  }

protected:
  ConditionLoopAST() = default;
};

struct ExprLoopAST final : ConditionLoopAST {};

struct ExprForAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  ExprPtr Start;
  ExprPtr End;
  // An expression node like Start and End, so a step is not known to be a constant, and the
  // pointer is null when none was sent.
  ExprPtr Step;
  ExprBasicBlockAST Body;
  // The loop variable's name as plain text, sent after the body. ExprIdentifierAST uses the same
  // field name for a list of nodes and ExprDirectParamAST for a number.
  std::string Index;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Start", "Start", Start);
    v("End", "End", End);
    v("Step", "Step", Step);
    v("Body", "Body", Body);
    v("Index", "Index", Index);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprRepeatAST final : ConditionLoopAST {};

struct ExprTaskConfAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // The record stores no unit with this number, so any conversion depends on what the writer of
  // the stream means by it.
  std::int64_t Interval = 0;
  std::int64_t Priority = 0;
  std::string Single;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Interval", "Interval", Interval);
    v("Priority", "Priority", Priority);
    v("Single", "Single", Single);
  }
};

struct ExprProgConfAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // Plain text, as is Function: nothing here links them to the nodes they name, so code that needs
  // those nodes has to look them up and cope with finding none.
  std::string Task;
  std::string Function;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Task", "Task", Task);
    v("Function", "Function", Function);
    v("Tokens", "Tokens", Tokens);
  }
};

// A class: the library reads Name, Methods and Actions.
struct ExprClassAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string BaseClass;
  // Interfaces, like the base class, are given by name and not as nodes, so following inheritance
  // means a lookup for each name.
  std::vector<std::string> Interface;
  std::vector<ExprPtr> Members;
  std::vector<ExprPtr> Methods;
  std::vector<ExprPtr> Actions;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("BaseClass", "BaseClass", BaseClass);
    v("Interface", "Interface", Interface);
    v("Members", "Members", Members);
    v("Methods", "Methods", Methods);
    v("Actions", "Actions", Actions);
    v("Tokens", "Tokens", Tokens);
  }
};

// A method of a block or class: the library reads Name, Inputs and Outputs.
struct ExprMethodAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // The owner is given by name. A shared pointer back to the class, which already owns its methods
  // through shared pointers, would form a cycle that is never freed.
  std::string ClassName;
  bool OverrideMethod = false;
  std::string ResultType;
  std::string Scope;
  bool IsExported = false;
  std::vector<ExprPtr> Locals;
  std::vector<ExprPtr> Inputs;
  std::vector<ExprPtr> Outputs;
  std::vector<ExprPtr> Blocks;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("ClassName", "ClassName", ClassName);
    v("OverrideMethod", "OverrideMethod", OverrideMethod);
    v("ResultType", "ResultType", ResultType);
    v("Scope", "Scope", Scope);
    v("IsExported", "IsExported", IsExported);
    v("Locals", "Locals", Locals);
    v("Inputs", "Inputs", Inputs);
    v("Outputs", "Outputs", Outputs);
    v("Blocks", "Blocks", Blocks);
    v("Tokens", "Tokens", Tokens);
  }
};

// A function: the library reads Name, Inputs, Outputs, InOuts and Ret ("void": no result).
struct ExprFunctionImplAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  bool IsExported = false;
  std::vector<ExprPtr> Inputs;
  std::vector<ExprPtr> Locals;
  // Text naming the type, sent between Locals and Blocks. A method has the like in ResultType; the
  // two names have to stay different because the stream uses them.
  std::string Ret;
  std::vector<ExprPtr> Blocks;
  std::vector<ExprPtr> Outputs;
  std::vector<ExprPtr> InOuts;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("IsExported", "IsExported", IsExported);
    v("Inputs", "Inputs", Inputs);
    v("Locals", "Locals", Locals);
    v("Ret", "Ret", Ret);
    v("Blocks", "Blocks", Blocks);
    v("Outputs", "Outputs", Outputs);
    v("InOuts", "InOuts", InOuts);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprFunctionBlockInvokeAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // Nodes by type, so the compiler does not ensure that the entries are ExprFunctionParamAST; test
  // the kind before reading Name or IsInput.
  std::vector<ExprPtr> Params;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Params", "Params", Params);
  }
};

struct ExprFunctionParamAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  ExprPtr Param;
  bool IsInput = false;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Param", "Param", Param);
    v("IsInput", "IsInput", IsInput);
  }
};

struct ExprInterfaceAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // Named differently from Base in ExprFunctionBlockAST and BaseClass in ExprClassAST. Shared code
  // for the three has to read each field under its own name.
  std::string BaseInterface;
  std::vector<ExprPtr> Methods;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("BaseInterface", "BaseInterface", BaseInterface);
    v("Methods", "Methods", Methods);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprResourceAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  std::string ResType;
  // Held by value, so every resource has a configuration block, if only one with no name and no
  // entries; there is no null to test for.
  ExprConfigurationBlockAST Config;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("ResType", "ResType", ResType);
    v("Config", "Config", Config);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprArrayAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Type;
  std::vector<ExprPtr> Arrays;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Type", "Type", Type);
    v("Arrays", "Arrays", Arrays);
  }
};

struct ExprStringAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Expr;
  // Read from the stream and not derived from Expr, so changing the text does not update it. For
  // the number of bytes actually held, use Expr.size().
  std::int64_t Len = 0;
  std::int64_t Type = 0;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Expr", "Expr", Expr);
    v("Len", "Len", Len);
    v("Type", "Type", Type);
    v("Tokens", "Tokens", Tokens);
  }
};

struct ExprDirectParamAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // Signed, and not checked here, so code that uses it as a position must rule out negative and
  // too large values.
  std::int64_t Index = 0;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Index", "Index", Index);
  }
};

struct ExprStructInitAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  // Reuses the record that ExprTypeEnumAST uses for its values, so a field added to it for one of
  // the two changes the stream layout of the other as well.
  std::vector<TypeNamedValField> Fields;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Fields", "Fields", Fields);
  }
};

struct ExprRepetitionAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::int64_t Len = 0;
  std::string Type;
  // A single node beside the count Len; the record does not expand it into a list, so code that
  // needs the elements has to do that.
  ExprPtr Field;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Len", "Len", Len);
    v("Type", "Type", Type);
    v("Field", "Field", Field);
  }
};

struct ExprSelectorAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Selector;
  // Can be null, and as a node rather than a number it has to be examined for its kind before a
  // value can be taken from it.
  ExprPtr SubNumber;
  bool IsLeft = false;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Selector", "Selector", Selector);
    v("SubNumber", "SubNumber", SubNumber);
    v("IsLeft", "IsLeft", IsLeft);
  }
};

struct ExprRefToAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Name;
  // Shortened here, while other records call such a field Type. It has to stay as it is, because
  // the name is what matches it in the stream.
  std::string Ty;
  bool IsRef = false;
  bool HasInitVal = false;
  ExprPtr InitVal;
  std::vector<TokenElement> Tokens;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Name", "Name", Name);
    v("Ty", "Ty", Ty);
    v("IsRef", "IsRef", IsRef);
    v("HasInitVal", "HasInitVal", HasInitVal);
    v("InitVal", "InitVal", InitVal);
    v("Tokens", "Tokens", Tokens);
  }
};

// A node that stands for null, as opposed to a null ExprPtr: it is written to the stream with its
// metadata and Type, and a pointer to it passes a null test. Its registered name is
// "compiler/exprDefs.NullAST", without the Expr that begins the other kind names.
struct NullAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Type;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Type", "Type", Type);
  }
};

struct ExprCommentAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::string Comment;
  // Named TokenComments, not Tokens, so generic code that looks for Tokens by name passes over
  // these elements.
  std::vector<TokenElement> TokenComments;
  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Comment", "Comment", Comment);
    v("TokenComments", "TokenComments", TokenComments);
  }
};

// The kinds that travel as nodes, in the order they are registered, and their names (without the
// prefix) at the same positions.
template <class... Kinds> struct KindList { static constexpr std::size_t size = sizeof...(Kinds); };
using ParseTreeKinds = KindList<
    ExprFunctionBlockAST, ExprBitArrayAST, ExprTypeAST, ExprTypeStructAST, ExprTypeEnumAST,
    ExprTypeArrayAST, ExprTypeSubRangeAST, ExprSintAST, ExprIntAST, ExprDintAST, ExprLintAST,
    ExprUSintAST, ExprUIntAST, ExprUDintAST, ExprULintAST, ExprFloatAST, ExprBooleanAST,
    ExprImportAST, ExprReturnAST, ExprExitAST, ExprNotAST, ExprNegAST, ExprEmptyAST,
    ExprVariableDeclareAST, ExprIdentifierAST, ExprGlobalVariableDeclareBlockAST,
    ExprInputVariableDeclareBlockAST, ExprOutputVariableDeclareBlockAST,
    ExprInOutVariableDeclareBlockAST, ExprLocalVariableDeclareBlockAST,
    ExprExternalVariableDeclareBlockAST, ExprAccessVariableDeclareBlockAST,
    ExprConfigVariableDeclareBlockAST, ExprProgramAST, ExprMacroAST, ExprActionAST, ExprBinOpAST,
    ExprBranchAST, ExprElseIfAST, ExprCaseAST, ExprSubCaseAST, ExprCaseLabelAST, ExprLoopAST,
    ExprForAST, ExprRepeatAST, ExprBasicBlockAST, ExprTaskConfAST, ExprProgConfAST, ExprClassAST,
    ExprMethodAST, ExprFunctionImplAST, ExprFunctionBlockInvokeAST, ExprFunctionParamAST,
    ExprInterfaceAST, ExprResourceAST, ExprArrayAST, ExprStringAST, ExprDirectParamAST,
    ExprStructInitAST, ExprRepetitionAST, ExprSelectorAST, ExprRefToAST, NullAST, ExprCommentAST>;
// Without this extern declaration the constant array would have internal linkage in its source
// file, and other files could not link to it. To add a kind, define its struct above the list,
// then put the type and its name at the same position in both lists; the order of existing entries
// carries no meaning beyond that pairing and the order of registration.
extern const char* const kParseTreeKindNames[ParseTreeKinds::size];

} // namespace ast
