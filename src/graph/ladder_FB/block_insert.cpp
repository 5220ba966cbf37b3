/*
 * Turns a palette block's description into a box element and a list of labels for it. One shared
 * routine fills the box from the description and its computed geometry, and another builds the
 * labels; the ladder and FBD entry points differ in record type, starting position and first
 * labelled pin. The box must be built first, because labelling reads its name id and pins and
 * writes the new ids back into the pins. Numbers come from the caller, so nothing is kept here
 * between calls.
 */
#include "graph/ladder_FB/block_insert.h"

#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_FB/library.h"
#include "platform/records.h"

namespace ladder_FB {

namespace {

// For example, kind "FB_IN", position 1 and number 9 give "FB_IN#1#9". The ladder layout reads the
// kind and the position back out of the id to find the pin a label belongs to.
std::string textId(const char* kind, std::size_t position, int number) {
  return std::string(kind) + "#" + std::to_string(position) + "#" + std::to_string(number);
}

// Each pin from position first on gets an id, stored in the pin, and a label.
void pinLabels(std::vector<ladder_display::VarDef>& pins, std::size_t first, const char* kind,
               const std::function<int()>& nextNumber, std::vector<BoxLabel>& out) {
  // The position in the id is the index in the whole list, even when the first pin is skipped.
  // Three inputs from position 1 with the numbers 6 and 7 give "FB_IN#1#6" and "FB_IN#2#7".
  for (std::size_t i = first; i < pins.size(); ++i) {
    pins[i].Id = textId(kind, i, nextNumber());
    out.push_back(BoxLabel{pins[i].Var.Type, "???", pins[i].Id});
  }
}

// The box record filled from the description and its geometry; the layout places it later.
template <class Box>
std::shared_ptr<Box> fillBox(ladder_display::FB d, std::string type, double at, int nameNumber) {
  // The geometry is computed from the complete description, so this must come before the pin lists
  // are moved out of d below.
  FBGeometry g = CalcFBSize(d);
  auto box = platform::MakeRecord<Box>();
  box->Type = std::move(type);
  box->FBType = d.FBType;
  box->FBNameId = BoxNameId(nameNumber);
  // The width comes from the rectangle when the box is laid out.
  box->Pos = shape::AreaInfo{at, at, d.Pos.W, g.FBRect.H, 1};
  box->FBRect = g.FBRect;
  box->InputPos = g.InputPos;
  box->OutputPos = g.OutputPos;
  box->Inout_InPos = g.Inout_InPos;
  box->Inout_OutPos = g.Inout_OutPos;
  box->RetPos = d.RetPos;
  box->Input = std::move(d.Input);
  box->Output = std::move(d.Output);
  box->Inout_In = std::move(d.Inout_In);
  box->Ret = std::move(d.Ret);
  box->InstID = "nouse";
  return box;
}

// The labels of a box whose inputs and outputs are labelled from position firstPin on.
std::vector<BoxLabel> boxLabels(ladder_display::FBBox& box, const std::string& paletteId,
                                const std::function<int()>& nextNumber, std::size_t firstPin) {
  std::vector<BoxLabel> labels;
  if (GetFBTypebyID(paletteId) == "Function") {
    // A function without a result, or with the void one, gets no label here and takes no number.
    if (box.Ret && box.Ret->Id != ladder_display::kVoidResult) {
      box.Ret->Id = textId("Function_Ret", 0, nextNumber());
      labels.push_back(BoxLabel{box.Ret->Var.Type, "???", box.Ret->Id});
    }
  } else {
    // An FBType of "TON.TIME" with number 5 gives the text "TON_5". Without a dot, find returns
    // npos and the whole word is kept.
    std::string instance = box.FBType.substr(0, box.FBType.find('.'));
    labels.push_back(
        BoxLabel{box.FBType, instance + "_" + std::to_string(nextNumber()), box.FBNameId});
  }
  // The order of these calls decides which number each pin gets. In-outs start at 0 for both kinds
  // of box, as no enable pin stands among them.
  pinLabels(box.Input, firstPin, "FB_IN", nextNumber, labels);
  pinLabels(box.Output, firstPin, "FB_OUT", nextNumber, labels);
  pinLabels(box.Inout_In, 0, "FB_INOUT_IN", nextNumber, labels);
  return labels;
}

} // namespace

std::string BoxNameId(int number) {
  return textId("FB_NAME", 0, number);
}

std::shared_ptr<ladder_display::FB> MakeLadderBox(const std::string& paletteId, int nameNumber) {
  ladder_display::FB d = GetFBInfo(false, paletteId);
  // The type is copied out first, because d is moved from in the next call and the order in which
  // arguments are evaluated is not fixed.
  std::string type = d.Type;
  return fillBox<ladder_display::FB>(std::move(d), std::move(type), 0, nameNumber);
}

std::vector<BoxLabel> LadderBoxLabels(ladder_display::FB& box, const std::string& paletteId,
                                      const std::function<int()>& nextNumber) {
  return boxLabels(box, paletteId, nextNumber, 1);
}

// The description is copied, so the caller's own stays unchanged and can serve for further boxes.
std::shared_ptr<ladder_display::FB_FBD> MakeFBDBox(const ladder_display::FB& description,
                                                   int nameNumber) {
  return fillBox<ladder_display::FB_FBD>(description, description.Type + "_FBD", 100, nameNumber);
}

std::vector<BoxLabel> FBDBoxLabels(ladder_display::FB_FBD& box, const std::string& paletteId,
                                   const std::function<int()>& nextNumber) {
  return boxLabels(box, paletteId, nextNumber, 0);
}

} // namespace ladder_FB
