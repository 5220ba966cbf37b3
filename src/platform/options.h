// The service's command-line options as the whole process reads them, and the folders built
// from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One field per option, holding its default until main has parsed the command line.
struct Options {
  // Repository base addresses, in the order given; each is asked for its definitions.
  std::vector<std::string> repo;
  std::int64_t port = 5000;
  std::string bind = "127.0.0.1";
  // Accepted and without effect: the service speaks plain HTTP.
  std::string cert = "cert.pem";
  std::string key = "key.pem";
  std::string pattern = "black";
  // The service's folder inside the home or temporary folder (ServiceTempDir).
  std::string hashpath;
  // Appended to every remote definitions address.
  std::string signeddefs;
  // Page origins whose WebSocket upgrades are accepted (see OriginAllowed).
  std::vector<std::string> origin = {"http://localhost", "http://127.0.0.1"};
};

// The options of this run. main sets them once, before the server starts; every thread only
// reads them afterwards, so they need no lock.
const Options& GetOptions();
void SetOptions(Options options);

// The user's home folder, or "" when it cannot be determined.
std::string HomeDir();
// The system's temporary folder, without a separator at its end.
std::string TempDir();

// The service's folder: the home folder, "/", hashpath and "/Temp"; without a home folder the
// temporary folder, "/" and hashpath. Always "/" as separator. The service never creates it.
std::string ServiceTempDir();

} // namespace platform
