// Throw-away minisign keys and signatures made with Debian's minisign, and the loopback update
// server, for the updater's tests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/test_folder.h"

namespace tansel::updater::testing {

using TempFolder = ::tansel::testing::TestFolder;
using ::tansel::testing::read_file;
using ::tansel::testing::write_file;

std::string base64(const std::string& bytes);

// A key pair without password in its own folder.
class SigningKey {
 public:
  SigningKey();
  // The key as the configuration holds it: the base64 of the public-key file.
  std::string public_key() const { return base64(read_file(folder_.path() / "key.pub")); }
  // The text of the signature file of `file`; legacy signs the bytes rather than their digest.
  std::string sign(const std::filesystem::path& file, bool legacy = false) const;

 private:
  TempFolder folder_;
};

// update_server.py serving a folder on 127.0.0.1; stopped at the end.
class UpdateServer {
 public:
  explicit UpdateServer(const std::filesystem::path& folder);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;
  std::string url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tansel::updater::testing
