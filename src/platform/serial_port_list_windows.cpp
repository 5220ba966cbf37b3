// The Windows serial port listing: the registry's map of serial devices to COM names.
#include <algorithm>
#include <string_view>

#include "platform/serial_port.h"
#include "platform/windows_api.h"

namespace platform {

namespace {

constexpr std::string_view devicePrefix = "\\\\.\\";

class RegistryKey {
public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

private:
  HKEY key_ = nullptr;
};

} // namespace

bool KeepListedPort(const std::string& name) {
  std::string_view device(name);
  if (device.starts_with(devicePrefix)) {
    device.remove_prefix(devicePrefix.size());
  }
  if (!device.empty() && device.find_first_of("\\/:") == std::string_view::npos) {
    return true;
  }
  return GetFileAttributesW(WideFromUtf8(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<std::vector<std::string>> ListPlatformSerialPorts() {
  RegistryKey key;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0,
                                 KEY_QUERY_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND) {
    // The system makes the map when it first finds a serial device: a machine without any has
    // none.
    return std::vector<std::string>{};
  }
  if (status != ERROR_SUCCESS) {
    return WindowsError("list serial ports", static_cast<DWORD>(status));
  }
  DWORD nameSize = 0;
  DWORD dataSize = 0;
  status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &nameSize, &dataSize, nullptr, nullptr);
  if (status != ERROR_SUCCESS) {
    return WindowsError("list serial ports", static_cast<DWORD>(status));
  }
  // The value names are the drivers' device names; the data are the port names, each a string.
  std::vector<std::string> ports;
  std::wstring name;
  std::wstring data;
  for (DWORD index = 0;;) {
    name.assign(nameSize + 1, L'\0');
    data.assign(dataSize / sizeof(wchar_t) + 1, L'\0');
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    status = RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) {
      return ports;
    }
    if (status == ERROR_MORE_DATA) {
      // A value grew since the sizes were asked for: ask again with room to spare.
      nameSize = std::max<DWORD>(nameSize * 2, 256);
      dataSize = std::max<DWORD>(dataSize * 2, 256);
      continue;
    }
    if (status != ERROR_SUCCESS) {
      return WindowsError("list serial ports", static_cast<DWORD>(status));
    }
    ++index;
    if (type != REG_SZ) {
      continue;
    }
    std::wstring_view port(data.data(), dataBytes / sizeof(wchar_t));
    while (!port.empty() && port.back() == L'\0') {
      port.remove_suffix(1);
    }
    if (!port.empty()) {
      ports.push_back(Utf8FromWide(port));
    }
  }
}

} // namespace platform
