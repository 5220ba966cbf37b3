#include "platform/elf_symbols.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

bool libraryReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = elf_version(EV_CURRENT) != EV_NONE; });
  return ready;
}

Error elfError(const char* what) {
  const char* detail = elf_errmsg(-1);
  return Error(std::string(what) + ": " + (detail ? detail : "malformed ELF image"));
}

// Closes the descriptor and the libelf handle on every way out.
struct OpenImage {
  int fd = -1;
  Elf* elf = nullptr;
  ~OpenImage() {
    if (elf) {
      elf_end(elf);
    }
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

Result<std::vector<ElfSymbol>> readSymbolTable(Elf* elf, Elf_Scn* section,
                                               const GElf_Shdr& header) {
  Elf_Data* data = elf_getdata(section, nullptr);
  if (!data) {
    return elfError("read symbol table");
  }
  std::size_t entrySize = gelf_fsize(elf, ELF_T_SYM, 1, EV_CURRENT);
  if (entrySize == 0 || header.sh_entsize != entrySize) {
    return Error("read symbol table: bad entry size");
  }
  std::size_t count = data->d_size / entrySize;
  std::vector<ElfSymbol> symbols;
  symbols.reserve(count > 0 ? count - 1 : 0);
  // Entry 0 is the reserved null symbol.
  for (std::size_t i = 1; i < count; ++i) {
    GElf_Sym sym;
    if (i > static_cast<std::size_t>(INT32_MAX) || !gelf_getsym(data, static_cast<int>(i), &sym)) {
      return elfError("read symbol");
    }
    ElfSymbol out;
    out.Value = sym.st_value;
    // A name outside the string table reads as no name, which matches nothing.
    if (const char* name = elf_strptr(elf, header.sh_link, sym.st_name)) {
      out.Name = name;
    }
    symbols.push_back(std::move(out));
  }
  return symbols;
}

} // namespace

Result<std::vector<ElfSymbol>> ReadElfSymbols(const std::string& path) {
  if (!libraryReady()) {
    return Error("libelf is not usable");
  }
  OpenImage image;
  image.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (image.fd < 0) {
    return Error("open " + path + ": " + std::strerror(errno));
  }
  image.elf = elf_begin(image.fd, ELF_C_READ, nullptr);
  if (!image.elf) {
    return elfError("read ELF image");
  }
  if (elf_kind(image.elf) != ELF_K_ELF) {
    return Error("read ELF image: not an ELF file");
  }
  GElf_Ehdr ehdr;
  if (!gelf_getehdr(image.elf, &ehdr)) {
    return elfError("read ELF header");
  }
  for (Elf_Scn* section = elf_nextscn(image.elf, nullptr); section;
       section = elf_nextscn(image.elf, section)) {
    GElf_Shdr header;
    if (!gelf_getshdr(section, &header)) {
      return elfError("read section header");
    }
    if (header.sh_type == SHT_SYMTAB) {
      return readSymbolTable(image.elf, section, header);
    }
  }
  return Error("no symbol section");
}

} // namespace platform
