// Every reference stream under primitives/ read, and written back, as its description says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "fixture_types.h"
#include "testutil/fixtures.h"

namespace {

using fixture::json;
using objstream::Reader;
using objstream::Writer;

// How a value of one of the types the fixtures name is read here: into JSON, and copied from a
// reader to a writer.
struct DescribedType {
  std::function<platform::Result<json>(Reader&)> read;
  std::function<platform::Error(Reader&, Writer&)> copy;
};

template <class T> DescribedType describedType() {
  return DescribedType{[](Reader& r) -> platform::Result<json> {
                         T value{};
                         if (auto err = r.Read(value)) {
                           return err;
                         }
                         return fixture::ToJson(value);
                       },
                       [](Reader& r, Writer& w) -> platform::Error {
                         T value{};
                         if (auto err = r.Read(value)) {
                           return err;
                         }
                         return w.Write(value);
                       }};
}

const std::map<std::string, DescribedType>& describedTypes() {
  using namespace fixture;
  static const std::map<std::string, DescribedType> types = {
      {"int", describedType<int64_t>()},
      {"int64", describedType<int64_t>()},
      {"int8", describedType<int8_t>()},
      {"uint64", describedType<uint64_t>()},
      {"float64", describedType<double>()},
      {"bool", describedType<bool>()},
      {"string", describedType<std::string>()},
      {"[]uint8", describedType<objstream::Bytes>()},
      {"complex128", describedType<std::complex<double>>()},
      {"[]int", describedType<std::vector<int64_t>>()},
      {"[]string", describedType<std::vector<std::string>>()},
      {"[3]float64", describedType<std::array<double, 3>>()},
      {"[]Shape", describedType<std::vector<std::shared_ptr<Shape>>>()},
      {"Rec", describedType<Rec>()},
      {"AllBasic", describedType<AllBasic>()},
      {"Inner", describedType<Inner>()},
      {"Outer", describedType<Outer>()},
      {"Derived", describedType<Derived>()},
      {"Ptrs", describedType<Ptrs>()},
      {"Lists", describedType<Lists>()},
      {"Arrays", describedType<Arrays>()},
      {"Maps", describedType<Maps>()},
      {"Holder", describedType<Holder>()},
      {"Tree", describedType<Tree>()},
      {"Chain", describedType<Chain>()},
      {"ChainList", describedType<ChainList>()},
      {"LateOuter", describedType<LateOuter>()},
  };
  return types;
}

json describe(const std::string& name) {
  std::ifstream in(fixture::FixturePath("primitives/" + name + ".json"));
  return json::parse(in);
}

// Every description beside a stream; readable ones only when readable is set.
std::vector<std::string> fixtureNames(bool readable = false) {
  std::vector<std::string> names;
  std::filesystem::path dir(fixture::FixturePath("primitives"));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().stem().string();
    if (entry.path().extension() == ".json" && (!readable || describe(name).contains("values"))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Primitive : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    fixture::RegisterShapes();
    description = describe(GetParam());
    stream = fixture::ReadFile(fixture::FixturePath("primitives/" + GetParam() + ".gob"));
    ASSERT_EQ(fixture::Hex(stream), description["hex"].get<std::string>());
  }

  const DescribedType& typeOf(const json& name) {
    auto it = describedTypes().find(name.get<std::string>());
    EXPECT_NE(it, describedTypes().end()) << "no C++ type for the described type " << name;
    static const DescribedType none{
        [](Reader&) -> platform::Result<json> { return platform::Error("no such type"); },
        [](Reader&, Writer&) { return platform::Error("no such type"); }};
    return it == describedTypes().end() ? none : it->second;
  }

  // Reads every described value from bytes and compares it; then the stream must end.
  void expectValues(const objstream::Bytes& bytes) {
    Reader r(bytes);
    for (const json& value : description["values"]) {
      auto got = typeOf(value["type"]).read(r);
      ASSERT_TRUE(got.Ok()) << value["type"] << ": " << got.GetError().Message();
      std::string why;
      EXPECT_TRUE(fixture::Matches(value["value"], *got, why)) << why;
    }
    fixture::Rec extra;
    EXPECT_TRUE(objstream::IsEndOfStream(r.Read(extra)));
  }

  json description;
  objstream::Bytes stream;
};

TEST_P(Primitive, ReadsAsDescribedOrIsRefused) {
  if (description.contains("values")) {
    expectValues(stream);
    return;
  }
  // A stream that must be refused: reading it as the listed types in turn meets an error that
  // is not the clean end.
  Reader r(stream);
  bool refused = false;
  for (const json& type : description["read_as"]) {
    auto got = typeOf(type).read(r);
    if (!got.Ok() && !objstream::IsEndOfStream(got.GetError())) {
      refused = true;
      RecordProperty("error", got.GetError().Message());
      break;
    }
  }
  EXPECT_TRUE(refused) << description["error"];
}

using PrimitiveWrittenBack = Primitive;

// Streams whose every type id and definition name come out as the reference encoder wrote them:
// for these the writer must give the same bytes. (Elsewhere the reference numbers types in the
// order its type compiler met them, names composite types after its own packages, or defines
// the fields of self-encoding types as well.)
const std::set<std::string> kSameBytes = {"bool_string_bytes",
                                          "floats",
                                          "int_5",
                                          "integers",
                                          "interface_mid_definition",
                                          "interface_nested",
                                          "pointers",
                                          "struct_all_basic",
                                          "struct_embedded",
                                          "struct_nested",
                                          "struct_spec_example",
                                          "two_values_same_type"};

TEST_P(PrimitiveWrittenBack, ReadsTheSame) {
  Reader r(stream);
  Writer w;
  for (const json& value : description["values"]) {
    ASSERT_FALSE(typeOf(value["type"]).copy(r, w)) << value["type"];
  }
  expectValues(w.Data());
  if (kSameBytes.count(GetParam())) {
    EXPECT_EQ(fixture::Hex(w.Data()), description["hex"].get<std::string>());
  }
}

std::string caseName(const testing::TestParamInfo<std::string>& info) {
  return testutil::TestNameOf(info.param, info.index);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Primitive, testing::ValuesIn(fixtureNames()), caseName);
INSTANTIATE_TEST_SUITE_P(Fixtures, PrimitiveWrittenBack, testing::ValuesIn(fixtureNames(true)),
                         caseName);

// Guards against a fixture folder that is not found, which would leave no cases at all.
TEST(Primitives, FixturesArePresent) {
  EXPECT_FALSE(fixtureNames(true).empty());
}

} // namespace
