#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "objstream/objstream.h"

namespace {

// A value that stores its bytes as they are.
struct Opaque {
  objstream::Bytes bytes;
  platform::Error EncodeSelf(objstream::Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> stored) {
    bytes.assign(stored.begin(), stored.end());
    return platform::Error();
  }
};

// Starting a self-encoding value and appending its bytes gives the stream that writing the value
// at once gives, before and after other values, for short and long contents.
TEST(TwoStepWrite, SameStreamAsWritingTheValue) {
  for (std::size_t length :
       {std::size_t(0), std::size_t(5), std::size_t(127), std::size_t(128), std::size_t(70000)}) {
    Opaque value{objstream::Bytes(length, 0x5a)};
    objstream::Writer whole;
    ASSERT_FALSE(whole.Write(std::int64_t(7)));
    ASSERT_FALSE(whole.Write(std::string("before")));
    ASSERT_FALSE(whole.Write(value));

    objstream::Writer start;
    ASSERT_FALSE(start.Write(std::int64_t(7)));
    ASSERT_FALSE(start.Write(std::string("before")));
    ASSERT_FALSE(start.WriteSelfEncodingStart<Opaque>(length));
    objstream::Bytes stream = start.Take();
    stream.insert(stream.end(), value.bytes.begin(), value.bytes.end());
    EXPECT_EQ(stream, whole.Data()) << length;

    objstream::Reader r(stream);
    std::int64_t n = 0;
    std::string text;
    Opaque back;
    ASSERT_FALSE(r.Read(n));
    ASSERT_FALSE(r.Read(text));
    ASSERT_FALSE(r.Read(back));
    EXPECT_EQ(back.bytes, value.bytes);
    EXPECT_TRUE(objstream::IsEndOfStream(r.Read(n)));
  }
}

TEST(TwoStepWrite, TooLongForOneMessage) {
  objstream::Writer w;
  ASSERT_FALSE(w.Write(std::int64_t(1)));
  objstream::Bytes before = w.Data();
  EXPECT_TRUE(w.WriteSelfEncodingStart<Opaque>(std::size_t(1) << 33).Failed());
  EXPECT_EQ(w.Data(), before);
}

} // namespace
