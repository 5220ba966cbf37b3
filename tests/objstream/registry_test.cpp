// The registry of concrete types: order, repeated registration, interfaces and conflicts.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture_types.h"

namespace {

struct Named {
  virtual ~Named() = default;
  virtual std::string Name() const = 0;
};
struct Sized {
  virtual ~Sized() = default;
  virtual int64_t Size() const = 0;
};

// Each K makes a separate C++ type, so a test can register types that no other test here uses.
// Both interfaces are present whichever of them the type is registered for.
template <int K> struct Both : Named, Sized {
  int64_t N = K;
  std::string Name() const override { return "both" + std::to_string(K); }
  int64_t Size() const override { return N; }
  template <class V> void fields(V& v) { v("N", "", N); }
};

// An absent name gives -1, which the caller must rule out before it compares neighbouring
// positions.
std::ptrdiff_t positionOf(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : it - names.begin();
}

TEST(Registry, KeepsTheOrderAndIgnoresRepeats) {
  objstream::RegisterType<Both<1>, Named>("test.registry.First");
  objstream::RegisterType<Both<2>, Named>("test.registry.Second");
  objstream::RegisterType<Both<3>, Named>("test.registry.Third");
  std::vector<std::string> before = objstream::RegisteredNames();
  // A definitions file read a second time registers everything again.
  objstream::RegisterType<Both<2>, Named>("test.registry.Second");
  objstream::RegisterType<Both<1>, Named>("test.registry.First");
  std::vector<std::string> after = objstream::RegisteredNames();
  EXPECT_EQ(after, before);
  // Registrations outlive a single test, so First need not be at 0; only the distances 1 and 2
  // from it are checked.
  std::ptrdiff_t first = positionOf(after, "test.registry.First");
  ASSERT_GE(first, 0);
  EXPECT_EQ(positionOf(after, "test.registry.Second"), first + 1);
  EXPECT_EQ(positionOf(after, "test.registry.Third"), first + 2);
}

TEST(Registry, ReadsOnlyIntoTheInterfacesATypeIsRegisteredFor) {
  objstream::RegisterType<Both<4>, Named>("test.registry.Fourth");
  std::shared_ptr<Named> named = std::make_shared<Both<4>>();
  objstream::Writer w;
  ASSERT_FALSE(w.Write(named));
  objstream::Reader asNamed(w.Data());
  std::shared_ptr<Named> backNamed;
  ASSERT_FALSE(asNamed.Read(backNamed));
  EXPECT_EQ(backNamed->Name(), "both4");

  objstream::Reader asSized(w.Data());
  std::shared_ptr<Sized> backSized;
  // Both<4> does derive from Sized, yet this read must fail: the registration decides, not the
  // inheritance.
  EXPECT_TRUE(asSized.Read(backSized));

  // Registering again with the other interface adds it.
  objstream::RegisterType<Both<4>, Sized>("test.registry.Fourth");
  // A new Reader takes the same bytes from their start, so only the added registration can turn
  // the failure into a success.
  objstream::Reader again(w.Data());
  ASSERT_FALSE(again.Read(backSized));
  EXPECT_EQ(backSized->Size(), 4);
}

// A second type under a name already taken.
void registerSixthAsFifth() {
  objstream::RegisterType<Both<6>, Named>("test.registry.Fifth");
}
// A second name for a type that already has one.
void registerFifthAgainElsewhere() {
  objstream::RegisterType<Both<5>, Named>("test.registry.Other");
}

TEST(RegistryDeathTest, ConflictsEndTheProcess) {
  // The threadsafe style runs this test again from its start in a child process, so the
  // registration of Both<5> below is made there too before the conflicting call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  objstream::RegisterType<Both<5>, Named>("test.registry.Fifth");
  EXPECT_DEATH(registerSixthAsFifth(), "already registered");
  EXPECT_DEATH(registerFifthAgainElsewhere(), "already registered");
}

} // namespace
