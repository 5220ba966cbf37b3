// The translation of an FBD diagram into Structured-Text call statements, one block at a time,
// in execution order.
//
// An FBD box is the block-call branch of the rung translation with three differences: its kind
// carries the suffix "_FBD"; there is no power flow, so an enable input is always "TRUE"; and
// library items are called directly, not through wrapper units (no imports, and an instance is
// declared with the library type itself). What a pin passes is its Var.At: the output a wire
// brings to it, or the text of its label. A function's result is assigned only where a wire
// carries it on (see CodeGenerateFBDBlocks).
//
// The caller holds platform::diagramStateLock, as for the rung translation.
#pragma once

#include <string>
#include <vector>

#include "graph/execution_order.h"
#include "graph/ladder_code/code_list.h"
#include "graph/ladder_code/rung_code.h"
#include "graph/ladder_code/var_list.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/txt_node.h"

namespace ladder_code {

// Translates one block. An FBD box (an FB_FBD record of the kind "FB_FBD", "Class_FBD",
// "Function_FBD", "Method_FBD" or "Action_FBD") files its call in code and appends to vars the
// instance and enable-output variables the call needs that vars does not hold yet; its InstID
// takes the instance id the generation hands out. Any other node (the chain's head) gives
// nothing. labels are the diagram's labels, where the box's name label is found.
void CodeGenerateFBD(node_build::GraphicNode& node, std::vector<VarList>& vars, CodeList& code,
                     const std::vector<node_build::TxtNodePtr>& labels, Generation& generation);
// The same with a generation of its own.
void CodeGenerateFBD(node_build::GraphicNode& node, std::vector<VarList>& vars, CodeList& code,
                     const std::vector<node_build::TxtNodePtr>& labels);

// Translates a whole diagram: the block chain from head (along the first successor of each
// node, the head itself left out), its wires and its labels.
// 1. Every wire between an output and an input binds the input (its pin record's Var.At) to
//    the output: the source box's name label, "." and the output's name ("TON_1.Q"), whichever
//    way the wire was drawn; a later wire into the same input overwrites the earlier binding.
//    An input at an end of a wire that joins no box output to it gets the empty text, which
//    leaves the parameter out. In-out pins keep the texts of their labels.
//    A function has no instance to read afterwards, so what an input reads of a function box
//    (its result or an output) goes through a local variable of the unit, one per value read:
//    named FBTYPE_N_RESULT for the result and FBTYPE_N_PIN for an output, N being the box's
//    place among the function boxes in execution order, from 1 ("ADD_2_RESULT",
//    "SCALE_1_Valid"); a run of underscores stands as one and none ends the name. A name that
//    the unit already uses, in unitNames (its inputs, outputs and in-outs), in vars or as the
//    name of another box, compared without regard to case, gets "_2", "_3" and so on after it.
//    The variable is declared with the pin's type (the result's is the function's return type)
//    in vars, after the function's enable-output variable; the call assigns the result to it
//    ("ADD_2_RESULT := ADD( ... )") and passes the output to it ("Valid => SCALE_1_Valid",
//    written into the output's Var.At). An output whose label already names a variable passes
//    to that variable as before, and the input reads that variable. A function box whose values
//    nothing reads prints as it would alone; one outside the chain is never called, and an
//    input that reads it passes nothing.
// 2. Every wire leads from its From pin's block to its To pin's block, except that a wire
//    drawn from an input to an output leads from the output's block to the input's; the loops
//    these make are broken into latches and the blocks ordered (graph::Graph). A wire whose ends
//    are not both pins of blocks in the chain (only in a damaged file) orders nothing.
// 3. Every box, in execution order, is translated into a CodeList of its own, appended to
//    codeMap; vars holds the unit's locals on the way in and grows by the variables the calls
//    need, each added once.
// Answers the execution graph: the chain as Vertices, the wires left after breaking the loops
// as Edges, the removed wires as Latches and the order as ExcuteList.
graph::Graph CodeGenerateFBDBlocks(const node_build::GraphicNodePtr& head,
                                   const std::vector<node_build::EdgeInfoPtr>& wires,
                                   const std::vector<node_build::TxtNodePtr>& labels,
                                   std::vector<VarList>& vars, std::vector<CodeList>& codeMap,
                                   Generation& generation,
                                   const std::vector<std::string>& unitNames = {});

} // namespace ladder_code
