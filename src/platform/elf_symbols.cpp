#include "platform/elf_symbols.h"

#include <algorithm>

#include "platform/files.h"

namespace platform {

namespace {

// A firmware image is a few MiB; anything far larger is not one and is not read into memory.
constexpr std::size_t maxImageBytes = std::size_t{256} << 20;
// Symbols may share the bytes of one name, so a small image can name far more than it holds;
// this bounds what the names of one table may take in all, far above any firmware's.
constexpr std::uint64_t maxNameBytes = std::uint64_t{64} << 20;

constexpr std::uint32_t sectionSymbols = 2; // SHT_SYMTAB
constexpr std::uint32_t sectionStrings = 3; // SHT_STRTAB
// A compressed section holds a compression header and packed bytes, not its table.
constexpr std::uint64_t sectionCompressed = 0x800; // SHF_COMPRESSED

// Where the fields this reader needs sit in one class of image, and the sizes of its records.
struct Layout {
  std::size_t headerSize;
  std::size_t wordSize; // of addresses and file offsets
  std::size_t shoffAt, shentsizeAt, shnumAt;
  std::size_t sectionSize;
  std::size_t typeAt, flagsAt, offsetAt, sizeAt, linkAt, entsizeAt;
  std::size_t symbolSize;
  std::size_t nameAt, valueAt;
};

constexpr Layout layout32{52, 4, 32, 46, 48, 40, 4, 8, 16, 20, 24, 36, 16, 0, 4};
constexpr Layout layout64{64, 8, 40, 58, 60, 64, 4, 8, 24, 32, 40, 56, 24, 0, 8};

struct Section {
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
  std::uint64_t entsize = 0;
};

// The image's bytes read in its class and byte order. Every field read lies inside the file:
// callers check each record's place before reading its fields.
class Image {
public:
  Image(std::span<const std::uint8_t> file, const Layout& layout, bool bigEndian)
      : file_(file), layout_(layout), bigEndian_(bigEndian) {}

  const Layout& layout() const { return layout_; }
  std::uint64_t size() const { return file_.size(); }

  // True when [offset, offset + length) lies inside the file, without overflowing.
  bool holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size() && length <= size() - offset;
  }

  std::uint64_t field(std::uint64_t at, std::size_t width) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      std::size_t byte = static_cast<std::size_t>(at) + (bigEndian_ ? i : width - 1 - i);
      value = value << 8 | file_[byte];
    }
    return value;
  }
  std::uint16_t half(std::uint64_t at) const { return static_cast<std::uint16_t>(field(at, 2)); }
  std::uint32_t word(std::uint64_t at) const { return static_cast<std::uint32_t>(field(at, 4)); }
  std::uint64_t wide(std::uint64_t at) const { return field(at, layout_.wordSize); }

  std::span<const std::uint8_t> bytes(std::uint64_t offset, std::uint64_t length) const {
    return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

private:
  std::span<const std::uint8_t> file_;
  const Layout& layout_;
  bool bigEndian_;
};

// The section header table, its place checked against the file.
class SectionTable {
public:
  static Result<SectionTable> Read(const Image& image) {
    const Layout& l = image.layout();
    SectionTable table(image);
    table.offset_ = image.wide(l.shoffAt);
    table.entrySize_ = image.half(l.shentsizeAt);
    std::uint64_t count = image.half(l.shnumAt);
    if (table.offset_ == 0) {
      return table; // no sections at all
    }
    if (table.entrySize_ < l.sectionSize) {
      return Error("read section header: bad entry size");
    }
    if (!image.holds(table.offset_, table.entrySize_)) {
      return Error("read section header: table outside the file");
    }
    // A count too large for the header's field is kept in the first entry's size instead.
    if (count == 0) {
      count = image.wide(table.offset_ + l.sizeAt);
    }
    if (count > (image.size() - table.offset_) / table.entrySize_) {
      return Error("read section header: table outside the file");
    }
    table.count_ = count;
    return table;
  }

  std::uint64_t count() const { return count_; }

  Section at(std::uint64_t index) const {
    const Layout& l = image_.layout();
    std::uint64_t base = offset_ + index * entrySize_;
    Section s;
    s.type = image_.word(base + l.typeAt);
    s.flags = image_.wide(base + l.flagsAt);
    s.offset = image_.wide(base + l.offsetAt);
    s.size = image_.wide(base + l.sizeAt);
    s.link = image_.word(base + l.linkAt);
    s.entsize = image_.wide(base + l.entsizeAt);
    return s;
  }

private:
  explicit SectionTable(const Image& image) : image_(image) {}

  const Image& image_;
  std::uint64_t offset_ = 0;
  std::uint64_t entrySize_ = 0;
  std::uint64_t count_ = 0;
};

Result<std::vector<ElfSymbol>> readSymbols(const Image& image, const SectionTable& table,
                                           const Section& symbols) {
  const Layout& l = image.layout();
  if (!image.holds(symbols.offset, symbols.size)) {
    return Error("read symbol table: outside the file");
  }
  if (symbols.entsize != l.symbolSize) {
    return Error("read symbol table: bad entry size");
  }
  if (symbols.size % l.symbolSize != 0) {
    return Error("read symbol table: size not a whole number of entries");
  }
  if (symbols.flags & sectionCompressed) {
    return Error("read symbol table: compressed");
  }
  if (symbols.link == 0 || symbols.link >= table.count()) {
    return Error("read symbol table: no string table");
  }
  Section strings = table.at(symbols.link);
  if (strings.type != sectionStrings) {
    return Error("read symbol table: no string table");
  }
  if (!image.holds(strings.offset, strings.size)) {
    return Error("read string table: outside the file");
  }
  if (strings.flags & sectionCompressed) {
    return Error("read string table: compressed");
  }
  std::span<const std::uint8_t> names = image.bytes(strings.offset, strings.size);

  std::uint64_t count = symbols.size / l.symbolSize;
  auto nameAt = [&](std::uint64_t index) {
    return image.word(symbols.offset + index * l.symbolSize + l.nameAt);
  };
  // Entry 0 is the reserved null symbol. Every name is checked, and their sum bounded, before
  // any is copied.
  std::uint64_t nameBytes = 0;
  for (std::uint64_t i = 1; i < count; ++i) {
    std::uint32_t name = nameAt(i);
    if (name >= names.size()) {
      return Error("read symbol: name outside the string table");
    }
    auto end = std::find(names.begin() + name, names.end(), std::uint8_t{0});
    if (end == names.end()) {
      return Error("read symbol: name not terminated in the string table");
    }
    nameBytes += static_cast<std::uint64_t>(end - (names.begin() + name));
    if (nameBytes > maxNameBytes) {
      return Error("read symbol table: names too long");
    }
  }
  std::vector<ElfSymbol> out;
  out.reserve(count > 0 ? static_cast<std::size_t>(count - 1) : 0);
  for (std::uint64_t i = 1; i < count; ++i) {
    ElfSymbol symbol;
    // Each name ends inside the table, as checked above.
    symbol.Name = reinterpret_cast<const char*>(names.data() + nameAt(i));
    symbol.Value = image.wide(symbols.offset + i * l.symbolSize + l.valueAt);
    out.push_back(std::move(symbol));
  }
  return out;
}

} // namespace

Result<std::vector<ElfSymbol>> ParseElfSymbols(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t magic[] = {0x7f, 'E', 'L', 'F'};
  constexpr std::size_t classAt = 4, dataAt = 5, versionAt = 6;
  if (file.size() < 16 || !std::equal(std::begin(magic), std::end(magic), file.begin())) {
    return Error("read ELF image: not an ELF file");
  }
  const Layout* layout = file[classAt] == 1 ? &layout32 : file[classAt] == 2 ? &layout64 : nullptr;
  if (!layout) {
    return Error("read ELF image: unknown class");
  }
  if (file[dataAt] != 1 && file[dataAt] != 2) {
    return Error("read ELF image: unknown byte order");
  }
  if (file[versionAt] != 1) {
    return Error("read ELF image: unknown version");
  }
  if (file.size() < layout->headerSize) {
    return Error("read ELF header: truncated");
  }
  Image image(file, *layout, file[dataAt] == 2);
  auto table = SectionTable::Read(image);
  if (!table) {
    return table.TakeError();
  }
  // Entry 0 is the reserved null section, never a symbol table.
  for (std::uint64_t i = 1; i < table->count(); ++i) {
    Section section = table->at(i);
    if (section.type == sectionSymbols) {
      return readSymbols(image, *table, section);
    }
  }
  return Error("no symbol section");
}

Result<std::vector<ElfSymbol>> ReadElfSymbols(const std::string& path) {
  auto file = ReadFileBytes(path, maxImageBytes);
  if (!file) {
    return file.TakeError();
  }
  return ParseElfSymbols(file->Bytes());
}

} // namespace platform
