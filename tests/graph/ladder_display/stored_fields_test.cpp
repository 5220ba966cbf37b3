// The element records against document files written by the reference encoder: every stored
// element, label and pin has exactly the record's fields, in order, under the same names, and a
// box laid out again at its stored place gives back its stored pin areas.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/stored_types.h"
#include "printers.h"
#include "record_json.h"

namespace {

using namespace ladder_display;
using record_json::Json;

std::vector<std::filesystem::path> documentDescriptions() {
  std::vector<std::filesystem::path> files;
  auto dir = std::filesystem::path(PLC_FIXTURES_DIR) / "objstream" / "graph";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 10 && name.ends_with(".full.json")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The box as its stored place puts it again: a ladder box by its top-left corner, an FBD box by
// its rectangle's left edge at the first pin row.
void expectSameLayout(FBBox& stored, bool fbd, const std::string& path) {
  std::unique_ptr<FBBox> again;
  if (fbd) {
    auto b = std::make_unique<FB_FBD>(static_cast<FB_FBD&>(stored));
    b->SetArea(AreaInfo{b->FBRect.X, b->FBRect.Y + 30, 0, 0, b->Pos.Scale});
    again = std::move(b);
  } else {
    auto b = std::make_unique<FB>(static_cast<FB&>(stored));
    b->SetArea(AreaInfo{b->Pos.X, b->Pos.Y, 0, 0, b->Pos.Scale});
    again = std::move(b);
  }
  EXPECT_EQ(again->Pos, stored.Pos) << path;
  EXPECT_EQ(again->FBRect, stored.FBRect) << path;
  EXPECT_EQ(again->InputPos, stored.InputPos) << path;
  EXPECT_EQ(again->OutputPos, stored.OutputPos) << path;
  EXPECT_EQ(again->Inout_InPos, stored.Inout_InPos) << path;
  EXPECT_EQ(again->Inout_OutPos, stored.Inout_OutPos) << path;
  EXPECT_EQ(again->RetPos, stored.RetPos) << path;
}

struct Census {
  std::map<std::string, int> seen;
  int boxesRelaidOut = 0;
};

void visit(const Json& j, const std::string& path, Census& census) {
  if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i) {
      visit(j[i], path + "[" + std::to_string(i) + "]", census);
    }
    return;
  }
  if (!j.is_object()) {
    return;
  }
  if (j.contains("type") && j.contains("value") && j["type"].is_string()) {
    std::string type = j["type"];
    bool known = false;
    ForEachStoredType([&]<class T>(const char* name) {
      if (type != name) {
        return;
      }
      known = true;
      T record;
      record_json::Load(j["value"], record, path);
      census.seen[name]++;
      if constexpr (std::is_base_of_v<FBBox, T>) {
        expectSameLayout(record, std::is_same_v<T, FB_FBD>, path);
        census.boxesRelaidOut++;
      }
    });
    if (type.starts_with("*ladder_display.")) {
      EXPECT_TRUE(known) << path << ": " << type;
    }
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if ((key == "Txts" || key == "Labels" || key == "Pins") && it->is_array()) {
      for (std::size_t i = 0; i < it->size(); ++i) {
        std::string p = path + "." + key + "[" + std::to_string(i) + "].Item";
        if (key == "Pins") {
          ConnectPoint pin;
          record_json::Load((*it)[i]["Item"], pin, p);
          census.seen["ConnectPoint"]++;
        } else {
          Txt label;
          record_json::Load((*it)[i]["Item"], label, p);
          census.seen["Txt"]++;
        }
      }
      continue;
    }
    visit(*it, path + "." + key, census);
  }
}

TEST(StoredFields, MatchReferenceDocuments) {
  auto files = documentDescriptions();
  ASSERT_FALSE(files.empty());
  Census census;
  for (const auto& file : files) {
    std::ifstream in(file);
    Json doc = Json::parse(in);
    visit(doc, file.filename().string(), census);
  }
  // The documents hold every kind of rung element, both box kinds, labels and pins.
  for (const char* kind : {"*ladder_display.Block", "*ladder_display.Empty", "*ladder_display.LD",
                           "*ladder_display.LDN", "*ladder_display.OR", "*ladder_display.COIL",
                           "*ladder_display.COILS", "*ladder_display.COILR",
                           "*ladder_display.BranchFirst", "*ladder_display.BranchSecond",
                           "*ladder_display.FB", "*ladder_display.FB_FBD", "Txt", "ConnectPoint"}) {
    EXPECT_GT(census.seen[kind], 0) << kind;
  }
  EXPECT_GE(census.boxesRelaidOut, 4);
}

} // namespace
